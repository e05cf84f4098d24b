// korvel-framecheck: runs a program headless on a fixed clock and recorded
// input, and compares chosen frames of the run with stored pictures.
//
//   korvel-framecheck --program PATH --frames 1,5,10-12 --golden DIR
//                     [--clock HH:MM:SS.hh] [--input EVENTS] [--update]
//
// The program runs in its own directory (where its data files lie) with the
// machine settings in its environment; Esc is pressed one frame after the
// last chosen one, and the chosen frames are captured into a fresh temporary
// directory. Each is then compared with DIR/frame_NNNNNN.png as colour
// indexes and palette (tools/indexed_png reads both). The first difference is reported on one line,
// the frame as found is written beside the stored one as frame_NNNNNN.found.png, and the exit
// status is 1. With --update, or KORVEL_UPDATE_GOLDEN=1 in the environment, the stored pictures are
// rewritten from the run instead.
//
// Exit status: 0 every frame matches (or was written), 1 a difference or a
// failed run, 2 a usage error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "tools/indexed_png.h"

#ifndef KORVEL_VERSION
#define KORVEL_VERSION "1.1.0"
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* tool_name = "korvel-framecheck";
constexpr const char* update_variable = "KORVEL_UPDATE_GOLDEN";

constexpr int exit_match = 0;
constexpr int exit_difference = 1;
constexpr int exit_usage = 2;

const char* const usage_text =
    "usage: korvel-framecheck --program PATH --frames LIST --golden DIR\n"
    "                         [--clock HH:MM:SS.hh] [--input EVENTS] [--update]\n"
    "\n"
    "Runs PATH headless, captures the frames in LIST (frames and ranges, as\n"
    "1,5,10-12; frames 1 to 999999, at most 10000 of them) and compares each with\n"
    "DIR/frame_NNNNNN.png, colour indexes and palette, interlaced or not. On the\n"
    "first difference: one line naming the frame and the first differing pixel,\n"
    "the frame as found written to DIR/frame_NNNNNN.found.png, exit status 1.\n"
    "\n"
    "  --program PATH   the program to run, in its own directory\n"
    "  --frames LIST    the frames to compare; Esc is pressed after the last\n"
    "  --golden DIR     the stored frames\n"
    "  --clock TIME     the DOS time at start (KORVEL_CLOCK)\n"
    "  --input EVENTS   recorded keys and mouse motions (KORVEL_INPUT)\n"
    "  --update         write the stored frames from this run instead of\n"
    "                   comparing; KORVEL_UPDATE_GOLDEN=1 does the same\n"
    "  --help, --version\n";

struct Options {
    std::string program, frames_text, golden, clock, input;
    bool has_clock = false, has_input = false, update = false;
    std::set<int> frames;
};

[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n(%s --help shows the usage)\n", tool_name, message.c_str(),
                 tool_name);
    std::exit(exit_usage);
}

// ---- the frame list -------------------------------------------------------

// The stored frames are named with six digits, and every chosen frame is run
// to, captured and stored: a choice is kept to what a run can hold.
constexpr int last_frame_allowed = 999999;
constexpr size_t most_frames = 10000;

std::optional<int> parse_frame_number(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int n = std::atoi(text.c_str());
    if (n < 1) return std::nullopt;
    return n;
}

// "1,5,10-12": frames from 1, ranges inclusive and rising; otherwise nothing,
// and why in `error`.
std::optional<std::set<int>> parse_frame_list(const std::string& text, std::string& error) {
    std::set<int> frames;
    size_t at = 0;
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string item = text.substr(at, comma == std::string::npos ? comma : comma - at);
        size_t dash = item.find('-');
        std::optional<int> first = parse_frame_number(item.substr(0, dash));
        std::optional<int> last =
            dash == std::string::npos ? first : parse_frame_number(item.substr(dash + 1));
        if (!first || !last || *last < *first) {
            error = "expected frames from 1 and rising ranges, as 1,5,10-12";
            return std::nullopt;
        }
        if (*last > last_frame_allowed) {
            error = "frames run from 1 to " + std::to_string(last_frame_allowed);
            return std::nullopt;
        }
        // Checked before the range is taken in, and again after: the
        // frames held never pass twice the limit.
        const std::string too_many = "more than " + std::to_string(most_frames) + " frames";
        if (size_t(*last - *first) + 1 > most_frames) {
            error = too_many;
            return std::nullopt;
        }
        for (int f = *first; f <= *last; ++f) frames.insert(f);
        if (frames.size() > most_frames) {
            error = too_many;
            return std::nullopt;
        }
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return frames;
}

// The frames as the machine's capture list takes them, runs as ranges.
std::string capture_list(const std::set<int>& frames) {
    std::string list;
    for (auto f = frames.begin(); f != frames.end();) {
        int first = *f, last = *f;
        while (++f != frames.end() && *f == last + 1) ++last;
        // Appended piece by piece: GCC 12 at -O3 takes `"-" + std::to_string(n)`
        // for an overlapping copy (-Wrestrict), which fails the Release build.
        if (!list.empty()) list += ',';
        list += std::to_string(first);
        if (last != first) {
            list += '-';
            list += std::to_string(last);
        }
    }
    return list;
}

// ---- the command line -----------------------------------------------------

bool update_from_environment() {
    const char* value = std::getenv(update_variable);
    if (!value || !*value || std::strcmp(value, "0") == 0) return false;
    if (std::strcmp(value, "1") == 0) return true;
    usage_error(std::string(update_variable) + " must be 0 or 1, not \"" + value + "\"");
}

Options parse_options(int argc, char** argv) {
    Options o;
    bool has_program = false, has_frames = false, has_golden = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            std::exit(exit_match);
        } else if (arg == "--version") {
            std::printf("%s %s\n", tool_name, KORVEL_VERSION);
            std::exit(exit_match);
        } else if (arg == "--program") {
            o.program = value(), has_program = true;
        } else if (arg == "--frames") {
            o.frames_text = value(), has_frames = true;
        } else if (arg == "--golden") {
            o.golden = value(), has_golden = true;
        } else if (arg == "--clock") {
            o.clock = value(), o.has_clock = true;
        } else if (arg == "--input") {
            o.input = value(), o.has_input = true;
        } else if (arg == "--update") {
            o.update = true;
        } else {
            usage_error("unknown argument " + arg);
        }
    }
    if (!has_program) usage_error("--program is missing");
    if (!has_frames) usage_error("--frames is missing");
    if (!has_golden) usage_error("--golden is missing");
    std::string frames_error;
    std::optional<std::set<int>> frames = parse_frame_list(o.frames_text, frames_error);
    if (!frames) usage_error("--frames " + o.frames_text + ": " + frames_error);
    o.frames = *frames;
    o.update = o.update || update_from_environment();
    return o;
}

// ---- files ----------------------------------------------------------------

std::string frame_name(int frame, const char* suffix) {
    char name[40];
    std::snprintf(name, sizeof name, "frame_%06d%s", frame, suffix);
    return name;
}

bool read_bytes(const fs::path& path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Through a temporary name in the same directory, so that a reader (or an
// interrupted run) never sees half a file under the real name.
bool write_bytes_atomically(const fs::path& path, const std::vector<char>& bytes) {
    fs::path temporary = path;
    temporary += ".tmp-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    if (error) fs::remove(temporary, error);
    return !error;
}

bool copy_atomically(const fs::path& from, const fs::path& to, std::string& error) {
    std::vector<char> bytes;
    if (!read_bytes(from, bytes)) {
        error = "cannot read " + from.string();
        return false;
    }
    if (!write_bytes_atomically(to, bytes)) {
        error = "cannot write " + to.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// A fresh directory for the run's captures, removed with them at the end;
// its path is empty, and `error` says why, when none could be made.
class CaptureDir {
  public:
    CaptureDir() {
        std::error_code failed;
        const fs::path in = fs::temp_directory_path(failed);
        if (failed) {
            const char* tmpdir = std::getenv("TMPDIR");
            error_ = "cannot make a temporary directory: TMPDIR=\"" +
                     std::string(tmpdir ? tmpdir : "") + "\" is no directory to make it in";
            return;
        }
        std::string pattern = (in / "korvel-framecheck-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
        else
            error_ =
                "cannot make a temporary directory in " + in.string() + ": " + std::strerror(errno);
    }
    ~CaptureDir() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    CaptureDir(const CaptureDir&) = delete;
    CaptureDir& operator=(const CaptureDir&) = delete;
    const fs::path& path() const { return path_; }
    const std::string& error() const { return error_; }

  private:
    fs::path path_;
    std::string error_;
};

// ---- comparing pictures ---------------------------------------------------

std::string colour_text(const indexed_png::Colour& c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// The first way in which `found` differs from `expected`, or nothing: the
// size, then the pixels in reading order, then the palette.
std::optional<std::string> first_difference(const indexed_png::Picture& expected,
                                            const indexed_png::Picture& found) {
    if (expected.width != found.width || expected.height != found.height)
        return "size " + std::to_string(expected.width) + " x " + std::to_string(expected.height) +
               " expected, " + std::to_string(found.width) + " x " + std::to_string(found.height) +
               " found";
    for (uint32_t y = 0; y < expected.height; ++y)
        for (uint32_t x = 0; x < expected.width; ++x)
            if (expected.at(x, y) != found.at(x, y))
                return "first difference at x " + std::to_string(x) + ", y " + std::to_string(y) +
                       ": index " + std::to_string(expected.at(x, y)) + " expected, " +
                       std::to_string(found.at(x, y)) + " found";
    if (expected.palette.size() != found.palette.size())
        return "palette of " + std::to_string(expected.palette.size()) + " colours expected, " +
               std::to_string(found.palette.size()) + " found";
    for (size_t i = 0; i < expected.palette.size(); ++i) {
        const indexed_png::Colour &e = expected.palette[i], &f = found.palette[i];
        if (e.red != f.red || e.green != f.green || e.blue != f.blue)
            return "palette entry " + std::to_string(i) + ": " + colour_text(e) + " expected, " +
                   colour_text(f) + " found";
    }
    return std::nullopt;
}

// ---- the run --------------------------------------------------------------

// The machine settings of a reproducible headless run. Settings the caller
// does not choose are removed, so that the shell's own cannot change the run.
void set_machine_settings(const Options& o, const fs::path& capture_dir) {
    int last_frame = *o.frames.rbegin();
    const std::string captured = capture_list(o.frames);
    setenv("KORVEL_DISPLAY", "headless", 1);
    setenv("KORVEL_TIME", "virtual", 1);
    setenv("KORVEL_FRAMES", std::to_string(last_frame + 1).c_str(), 1);
    setenv("KORVEL_CAPTURE", capture_dir.c_str(), 1);
    setenv("KORVEL_CAPTURE_FRAMES", captured.c_str(), 1);
    if (o.has_clock)
        setenv("KORVEL_CLOCK", o.clock.c_str(), 1);
    else
        unsetenv("KORVEL_CLOCK");
    if (o.has_input)
        setenv("KORVEL_INPUT", o.input.c_str(), 1);
    else
        unsetenv("KORVEL_INPUT");
}

struct RunResult {
    bool started = false;
    int status = -1; // exit status, or 128 + signal number
    bool signalled = false;
    std::string error_output;
};

// Runs the program in its own directory; its standard output passes through,
// its standard error is kept for the report.
RunResult run_program(const Options& o, const fs::path& capture_dir) {
    RunResult r;
    std::error_code error;
    fs::path program = fs::absolute(o.program, error);
    int err_pipe[2];
    if (error || pipe(err_pipe) != 0) return r;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        dup2(err_pipe[1], STDERR_FILENO);
        close(err_pipe[0]);
        close(err_pipe[1]);
        set_machine_settings(o, capture_dir);
        if (chdir(program.parent_path().c_str()) != 0) {
            std::fprintf(stderr, "cannot enter %s: %s\n", program.parent_path().c_str(),
                         std::strerror(errno));
            _exit(127);
        }
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(errno));
        _exit(127);
    }
    close(err_pipe[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(err_pipe[0], buffer, sizeof buffer)) != 0) {
        if (n > 0)
            r.error_output.append(buffer, size_t(n));
        else if (errno != EINTR)
            break;
    }
    close(err_pipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.started = true;
    if (WIFEXITED(status)) {
        r.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.status = 128 + WTERMSIG(status);
        r.signalled = true;
    }
    return r;
}

// A failed check, reported once the temporary captures are gone: the line,
// and any further text (the program's standard error) below it.
struct Failure {
    std::string line, details;
};

[[noreturn]] void fail(const std::string& line) {
    throw Failure{line, {}};
}

[[noreturn]] void report_failed_run(const Options& o, const RunResult& r) {
    std::string how = r.signalled ? "was killed by signal " + std::to_string(r.status - 128)
                                  : "exited with status " + std::to_string(r.status);
    std::string details;
    if (!r.error_output.empty()) {
        details = "its standard error:\n" + r.error_output;
        if (details.back() != '\n') details += '\n';
    }
    throw Failure{o.program + " " + how, details};
}

// The capture of frame f, or the end of the check when the program ended
// before showing it.
fs::path captured_frame(const fs::path& capture_dir, int f) {
    fs::path file = capture_dir / frame_name(f, ".png");
    std::error_code error;
    if (!fs::exists(file, error))
        fail("frame " + std::to_string(f) + ": the program showed no such frame (it ended first)");
    return file;
}

void update_golden(const Options& o, const fs::path& capture_dir) {
    std::error_code error;
    fs::create_directories(o.golden, error);
    if (error) fail("cannot make " + o.golden + ": " + error.message());
    for (int f : o.frames) {
        std::string message;
        if (!copy_atomically(captured_frame(capture_dir, f),
                             fs::path(o.golden) / frame_name(f, ".png"), message))
            fail("frame " + std::to_string(f) + ": " + message);
        fs::remove(fs::path(o.golden) / frame_name(f, ".found.png"), error);
    }
    std::printf("%s: wrote %zu frames into %s\n", tool_name, o.frames.size(), o.golden.c_str());
}

void compare_with_golden(const Options& o, const fs::path& capture_dir) {
    for (int f : o.frames) {
        std::string frame = "frame " + std::to_string(f) + ": ";
        fs::path golden_file = fs::path(o.golden) / frame_name(f, ".png");
        fs::path found_file = fs::path(o.golden) / frame_name(f, ".found.png");
        std::error_code error;
        if (!fs::exists(golden_file, error))
            fail(frame + "no stored frame " + golden_file.string() + "; run with --update (or " +
                 update_variable + "=1) to write it");
        fs::path captured_file = captured_frame(capture_dir, f);
        indexed_png::Picture expected, found;
        std::string message;
        if (!indexed_png::read(golden_file, expected, message) ||
            !indexed_png::read(captured_file, found, message))
            fail(frame + message);
        if (std::optional<std::string> difference = first_difference(expected, found)) {
            std::string written = copy_atomically(captured_file, found_file, message)
                                      ? "; found frame in " + found_file.string()
                                      : "; " + message;
            fail(frame + *difference + written);
        }
        // A match leaves no picture of an earlier failure behind.
        fs::remove(found_file, error);
    }
    std::printf("%s: %zu frames match %s\n", tool_name, o.frames.size(), o.golden.c_str());
}

} // namespace

int main(int argc, char** argv) {
    Options options = parse_options(argc, argv);
    try {
        CaptureDir capture;
        if (capture.path().empty()) fail(capture.error());
        RunResult run = run_program(options, capture.path());
        if (!run.started) fail("cannot start " + options.program + ": " + std::strerror(errno));
        if (run.status != 0) report_failed_run(options, run);
        if (options.update)
            update_golden(options, capture.path());
        else
            compare_with_golden(options, capture.path());
    } catch (const Failure& failure) {
        std::fprintf(stderr, "%s: %s\n%s", tool_name, failure.line.c_str(),
                     failure.details.c_str());
        return exit_difference;
    } catch (const std::exception& e) {
        // What the file system or the memory refused on the way, in one
        // line rather than an abort.
        std::fprintf(stderr, "%s: %s\n", tool_name, e.what());
        return exit_difference;
    }
    return exit_match;
}
