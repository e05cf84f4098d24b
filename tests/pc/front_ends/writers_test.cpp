// Every writer of a headless run, as a full disk and a kill find it: the
// frames captured, the GIF recording, the snapshot sets, the port trace, the
// input recording and the screenshots. Each leaves nothing or whole files
// under their own names and no temporary of its own; a write that fails is
// one line on stderr and a failing status, never an exit 0 with data lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "harness/child_process.h"
#include "pc/core/exit_sequence.h"
#include "pc/core/whole_file.h"
#include "pc/front_ends/gif_recorder.h"
#include "pc/front_ends/screenshot.h"
#include "tests/support/file_contents.h"
#include "tests/support/gif_file.h"
#include "tests/support/png_file.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string bin_dir = KORVEL_BIN_DIR;

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using Name = std::function<bool(const std::string&)>;

bool digits(const std::string& s, size_t from, size_t count) {
    if (s.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

bool starts(const std::string& s, const std::string& with) {
    return s.rfind(with, 0) == 0;
}

// "frame_000123" followed by one of the endings.
Name frame_file(std::vector<std::string> endings) {
    return [endings](const std::string& n) {
        if (!starts(n, "frame_") || !digits(n, 6, 6)) return false;
        return std::find(endings.begin(), endings.end(), n.substr(12)) != endings.end();
    };
}

// A line of the port trace: frame, line, time, access, port, value, what.
bool trace_line(const std::string& l) {
    if (starts(l, "# cut here ")) return true;
    std::istringstream fields(l);
    std::string frame, line, time, access, rest;
    if (!(fields >> frame >> line >> time >> access) || !std::getline(fields, rest)) return false;
    const size_t point = time.find('.');
    return digits(frame, 0, frame.size()) && digits(line, 0, line.size()) &&
           point != std::string::npos && time.size() == point + 4 && digits(time, 0, point) &&
           digits(time, point + 1, 3) &&
           (access == "call" || access == "in8" || access == "out8" || access == "out16") &&
           rest.size() > 1;
}

// A line of scripted input as the recording writes it.
bool input_line(const std::string& l) {
    const size_t colon = l.find(':');
    if (colon == std::string::npos || colon == 0 || !digits(l, 0, colon)) return false;
    const std::string event = l.substr(colon + 1);
    if (starts(event, "key "))
        return event.size() == 6 && std::isxdigit(event[4]) && std::isxdigit(event[5]);
    if (!starts(event, "mouse ")) return false;
    double dx = 0, dy = 0;
    unsigned buttons = 0;
    char end = 0;
    return std::sscanf(event.c_str(), "mouse %lf %lf %u%c", &dx, &dy, &buttons, &end) == 3;
}

// What is wrong with the files a writer left in `dir`: names it does not
// make, pictures that do not decode, lines cut off. Empty when they are
// whole.
using Check = std::function<std::string(const std::string& dir)>;

std::string only_whole_pngs(const std::string& dir, const Name& name) {
    std::string problems;
    for (const std::string& n : entries(dir)) {
        if (!name(n)) {
            problems += " stray " + n + ";";
            continue;
        }
        if (n.size() < 4 || n.substr(n.size() - 4) != ".png") continue;
        test::PngFile png = test::read_png(dir + "/" + n);
        if (!png.ok) problems += " " + n + " does not decode (" + png.error + ");";
        if (problems.size() > 400) break; // enough to tell
    }
    return problems;
}

std::string whole_gif(const std::string& dir, const std::string& name) {
    std::string problems;
    for (const std::string& n : entries(dir)) {
        if (n != name) {
            problems += " stray " + n + ";";
            continue;
        }
        test::GifFile gif = test::read_gif(dir + "/" + n);
        if (!gif.ok) problems += " " + n + " does not decode (" + gif.error + ");";
        if (gif.ok && gif.frames.empty()) problems += " " + n + " has no frame;";
    }
    return problems;
}

// A text file whose every line is whole and of the form given.
std::string whole_lines(const std::string& dir, const std::string& name, const Name& first,
                        const Name& line) {
    std::string problems;
    for (const std::string& n : entries(dir)) {
        if (n != name) {
            problems += " stray " + n + ";";
            continue;
        }
        const std::string text = test::read_text(dir + "/" + n);
        if (text.empty() || text.back() != '\n') problems += " " + n + " ends in a cut line;";
        std::istringstream lines(text);
        std::string l;
        for (size_t i = 0; std::getline(lines, l); ++i)
            if (!(i == 0 ? first : line)(l)) {
                problems += " " + n + " line " + std::to_string(i + 1) + " is \"" + l + "\";";
                break;
            }
    }
    return problems;
}

const Check capture = [](const std::string& dir) {
    return only_whole_pngs(dir, frame_file({".png"}));
};

const Check recording = [](const std::string& dir) { return whole_gif(dir, "run.gif"); };

// Sets of a JSON and four planes. The planes are given their names before
// the JSON, so a set cut off by a kill may have planes without a JSON, never
// a JSON without its planes.
const Check snapshots = [](const std::string& dir) {
    std::string problems = only_whole_pngs(
        dir, frame_file({"_plane0.png", "_plane1.png", "_plane2.png", "_plane3.png", ".json"}));
    for (const std::string& n : entries(dir)) {
        if (n.size() < 5 || n.substr(n.size() - 5) != ".json") continue;
        const std::string text = test::read_text(dir + "/" + n);
        if (text.empty() || text.front() != '{' ||
            text.find_last_not_of("\n") == std::string::npos ||
            text[text.find_last_not_of("\n")] != '}')
            problems += " " + n + " is cut off;";
        const std::string stem = n.substr(0, n.size() - 5);
        for (int p = 0; p < 4; ++p) {
            const std::string plane = stem + "_plane" + std::to_string(p) + ".png";
            if (!std::filesystem::exists(dir + "/" + plane))
                problems += " " + n + " without " + plane + ";";
        }
    }
    return problems;
};

const Check trace = [](const std::string& dir) {
    return whole_lines(
        dir, "t.txt", [](const std::string& l) { return starts(l, "# korvel port trace: "); },
        trace_line);
};

const Check input_recording = [](const std::string& dir) {
    return whole_lines(
        dir, "in.txt",
        [](const std::string& l) {
            return starts(l, "# KORVEL_CLOCK=") && l.size() == 26 && digits(l, 15, 2) &&
                   digits(l, 18, 2) && digits(l, 21, 2) && digits(l, 24, 2);
        },
        input_line);
};

// --- the writers, in runs of their own -----------------------------------------

struct Writer {
    const char* name;
    // Starts a run writing into `out`; `scratch` is for what it reads.
    std::function<harness::Started(const std::string& out, const test::TempDir& scratch)> start;
    Check check;
    // The one line a full disk gives, before and after the file's name and
    // frame; empty for a writer with no full-disk run here.
    std::string line_before, line_after;
    size_t disk_bytes;
};

void PrintTo(const Writer& w, std::ostream* os) {
    *os << w.name;
}

// Long enough to be killed while it runs, bounded for a run that goes on
// after its writer has stopped.
harness::Started starfield(harness::Environment env) {
    env.push_back({"KORVEL_DISPLAY", "headless"});
    env.push_back({"KORVEL_FRAMES", "30000"});
    env.push_back({"KORVEL_CLOCK", "12:00:00.00"});
    return harness::start_program(bin_dir + "/starfield", {}, env, bin_dir);
}

// The modes example on one mode waits for a key, so scripted mouse reports
// are recorded frame after frame.
harness::Started recorded_modes(const std::string& out, const test::TempDir& scratch) {
    std::string events;
    for (int frame = 1; frame <= 2500; ++frame) events += std::to_string(frame) + ":mouse 1 0\n";
    const std::string script = scratch.file("events.txt");
    std::ofstream(script) << events;
    return harness::start_program(bin_dir + "/modes", {"1"},
                                  {{"KORVEL_DISPLAY", "headless"},
                                   {"KORVEL_CLOCK", "12:00:00.00"},
                                   {"KORVEL_INPUT", "@" + script},
                                   {"KORVEL_RECORD_INPUT", out + "/in.txt"}},
                                  bin_dir);
}

// A noisy picture, so that it does not compress to nothing.
pc::Frame noisy_frame(uint32_t seed) {
    pc::Frame f;
    f.width = 320;
    f.height = 200;
    for (uint32_t i = 0; i < f.width * f.height; ++i) {
        seed = seed * 1103515245u + 12345u;
        f.pixels.push_back(uint8_t(seed >> 24));
    }
    for (size_t i = 0; i < 768; ++i) f.palette[i] = uint8_t(i % 64);
    return f;
}

// The window's keepsakes without a window: screenshots in both shapes and a
// recording, made as the chords make them, over and over.
harness::Started keepsakes(const std::string& out, const test::TempDir&) {
    return harness::start_in_child([out] {
        std::string error;
        auto gif = pc::GifRecorder::start(out + "/run.gif", error);
        if (!gif) _exit(2);
        for (uint32_t n = 1;; ++n) {
            pc::Frame f = noisy_frame(n);
            f.number = n;
            if (!pc::save_png(out + "/shot-" + std::to_string(n) + ".png", f).empty()) _exit(4);
            const pc::Frame shaped = pc::in_screen_shape(f, pc::shown_scale);
            if (!pc::save_png(out + "/shot-" + std::to_string(n) + "-shown.png", shaped).empty())
                _exit(4);
            const pc::Picoseconds hundredth = 10'000'000'000;
            if (!gif->add(f, pc::Picoseconds(n) * 3 * hundredth, 3 * hundredth).empty()) _exit(4);
        }
    });
}

const Check keepsake_files = [](const std::string& dir) {
    std::string problems;
    for (const std::string& n : entries(dir)) {
        if (n == "run.gif") {
            test::GifFile gif = test::read_gif(dir + "/" + n);
            if (!gif.ok) problems += " run.gif does not decode (" + gif.error + ");";
        } else if (size_t dash = n.find_first_not_of("0123456789", 5);
                   !starts(n, "shot-") || dash == 5 || dash == std::string::npos ||
                   (n.substr(dash) != ".png" && n.substr(dash) != "-shown.png")) {
            problems += " stray " + n + ";";
        } else if (test::PngFile png = test::read_png(dir + "/" + n); !png.ok) {
            problems += " " + n + " does not decode (" + png.error + ");";
        }
    }
    return problems;
};

const std::vector<Writer> writers = {
    {"Capture",
     [](const std::string& out, const test::TempDir&) {
         return starfield({{"KORVEL_CAPTURE", out}});
     },
     capture, "korvel: KORVEL_CAPTURE: cannot write ", ": No space left on device\n", 64 << 10},
    {"Recording",
     [](const std::string& out, const test::TempDir&) {
         return starfield({{"KORVEL_RECORD", out + "/run.gif"}});
     },
     recording, "korvel: cannot write ",
     ": No space left on device; the recording stops here, with the frames before\n", 64 << 10},
    {"Snapshots",
     [](const std::string& out, const test::TempDir&) {
         return starfield({{"KORVEL_INSPECT", out}, {"KORVEL_CAPTURE_FRAMES", "1-3000"}});
     },
     snapshots, "korvel: KORVEL_INSPECT: cannot write ", ": No space left on device\n", 64 << 10},
    {"Trace",
     [](const std::string& out, const test::TempDir&) {
         return starfield({{"KORVEL_TRACE", out + "/t.txt"}});
     },
     trace, "korvel: KORVEL_TRACE: cannot write ", ": No space left on device\n", 64 << 10},
    {"InputRecording", recorded_modes, input_recording,
     "korvel: KORVEL_RECORD_INPUT: cannot write ", ": No space left on device\n", 8 << 10},
    {"Keepsakes", keepsakes, keepsake_files, "", "", 0},
};

// --- a full disk --------------------------------------------------------------

class FullDisk : public testing::TestWithParam<Writer> {};

// The disk fills up while the run writes: one line naming the file and the
// system's reason, the status of lost output, and only whole files left.
TEST_P(FullDisk, IsOneLineAFailingStatusAndOnlyWholeFiles) {
    const Writer& w = GetParam();
    test::SmallDisk disk(w.disk_bytes);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    test::TempDir scratch;
    harness::Started run = w.start(disk.path(), scratch);
    harness::ChildResult r = harness::finish(run, 60);
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind(w.line_before + disk.path() + "/", 0), 0u) << r.err;
    EXPECT_TRUE(
        r.err.size() >= w.line_after.size() &&
        r.err.compare(r.err.size() - w.line_after.size(), w.line_after.size(), w.line_after) == 0)
        << r.err;
    EXPECT_EQ(w.check(disk.path()), "");
}

// The window's screenshots on a full disk: the reason, and nothing left.
TEST(FullDiskShot, IsTheReasonAndLeavesNothing) {
    test::SmallDisk disk(16 << 10);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string path = disk.file("shot.png");
    EXPECT_EQ(pc::save_png(path, pc::in_screen_shape(noisy_frame(7), pc::shown_scale)),
              "cannot write " + path + ": No space left on device");
    EXPECT_EQ(entries(disk.path()), std::vector<std::string>{});
}

// On a filesystem without unnamed temporary files the temporary is the
// hidden .NAME.korvel.part beside the file: gone again once the file is in
// place, and when it cannot be written.
TEST(NamedTemporaries, AreGoneOnceTheFileIsWrittenOrFailed) {
    struct Named {
        Named() { pc::WholeFile::named_temporaries = true; }
        ~Named() { pc::WholeFile::named_temporaries = false; }
    } named;
    test::TempDir dir;
    const pc::Frame frame = noisy_frame(3);
    ASSERT_EQ(pc::save_png(dir.file("shot.png"), frame), "");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"shot.png"});
    EXPECT_TRUE(test::read_png(dir.file("shot.png")).ok);

    test::SmallDisk disk(16 << 10);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string path = disk.file("shot.png");
    EXPECT_EQ(pc::save_png(path, pc::in_screen_shape(frame, pc::shown_scale)),
              "cannot write " + path + ": No space left on device");
    EXPECT_EQ(entries(disk.path()), std::vector<std::string>{});
}

// /dev/full takes nothing: a file there is refused at start, before the
// program runs, with the setting's status.
struct Refused {
    const char* setting;
    std::string line;
};

void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.setting;
}

class DevFull : public testing::TestWithParam<Refused> {};

TEST_P(DevFull, IsRefusedAtStartInOneLine) {
    const Refused& c = GetParam();
    auto r = harness::run_program(
        bin_dir + "/starfield", {},
        {{"KORVEL_DISPLAY", "headless"}, {"KORVEL_FRAMES", "10"}, {c.setting, "/dev/full"}},
        bin_dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DevFull,
    testing::Values(Refused{"KORVEL_TRACE", "korvel: KORVEL_TRACE=\"/dev/full\" cannot be written: "
                                            "cannot write /dev/full: No space left on device\n"},
                    Refused{"KORVEL_RECORD_INPUT",
                            "korvel: KORVEL_RECORD_INPUT=\"/dev/full\" cannot be written: No "
                            "space left on device\n"}),
    [](const testing::TestParamInfo<Refused>& i) { return std::string(i.param.setting); });

// A disk that is full before the run starts: the file named in the setting
// is refused at start like /dev/full, and the refused run leaves the disk as
// it found it, without an empty file under the name it was given.
class FullAtStart : public testing::TestWithParam<Refused> {};

TEST_P(FullAtStart, IsRefusedAndLeavesNoFileBehind) {
    const Refused& c = GetParam();
    test::SmallDisk disk(16 << 10);
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    {
        std::ofstream filler(disk.file("filler"), std::ios::binary);
        const std::string block(4096, 'x');
        for (int i = 0; i < 64 && filler; ++i) filler.write(block.data(), block.size());
    }
    const std::string name = disk.file("out.txt");
    auto r = harness::run_program(
        bin_dir + "/starfield", {},
        {{"KORVEL_DISPLAY", "headless"}, {"KORVEL_FRAMES", "10"}, {c.setting, name}}, bin_dir);
    EXPECT_EQ(r.status, 2) << r.err;
    std::string line = c.line; // "{}" stands for the file's name
    if (size_t at = line.find("{}"); at != std::string::npos) line.replace(at, 2, name);
    EXPECT_EQ(r.err, "korvel: " + std::string(c.setting) + "=\"" + name + "\"" + line);
    EXPECT_EQ(entries(disk.path()), std::vector<std::string>{"filler"});
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FullAtStart,
    testing::Values(
        Refused{"KORVEL_TRACE", " cannot be written: cannot write {}: No space left on device\n"},
        Refused{"KORVEL_RECORD_INPUT", " cannot be written: No space left on device\n"}),
    [](const testing::TestParamInfo<Refused>& i) { return std::string(i.param.setting); });

// --- killed -----------------------------------------------------------------------

// The moments come from a seed, reported, so that a failure can be run
// again: TEST_KILL_SEED=N.
uint32_t kill_seed() {
    static const uint32_t seed = [] {
        const char* given = std::getenv("TEST_KILL_SEED");
        return given ? uint32_t(std::strtoul(given, nullptr, 10))
                     : uint32_t(std::random_device{}());
    }();
    return seed;
}

class Killed : public testing::TestWithParam<Writer> {};

// SIGKILL at moments from the start of the run to well into its writing: no
// code runs after it, so whatever is left is what the writer had made of the
// files at that moment.
TEST_P(Killed, AtAnyMomentLeavesOnlyWholeFiles) {
    const Writer& w = GetParam();
    const uint32_t seed = kill_seed();
    std::printf("kill moments from TEST_KILL_SEED=%u\n", seed);
    std::mt19937 moments(seed ^ uint32_t(std::hash<std::string>{}(w.name)));
    std::uniform_int_distribution<int> after_ms(0, 600);
    test::TempDir scratch;
    for (int kill_number = 0; kill_number < 6; ++kill_number) {
        test::TempDir out;
        const int ms = after_ms(moments);
        harness::Started run = w.start(out.path(), scratch);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ASSERT_TRUE(harness::running(run)) << "the run ended before its kill after " << ms << " ms";
        kill(run.pid, SIGKILL);
        harness::ChildResult r = harness::finish(run, 10);
        ASSERT_EQ(r.status, 128 + SIGKILL) << r.err;
        EXPECT_EQ(w.check(out.path()), "")
            << "killed after " << ms << " ms (TEST_KILL_SEED=" << seed << ")";
    }
}

// The writers of programs; the keepsakes' full disk is FullDiskShot's.
std::vector<Writer> of_programs() {
    std::vector<Writer> w;
    for (const Writer& each : writers)
        if (!each.line_before.empty()) w.push_back(each);
    return w;
}

INSTANTIATE_TEST_SUITE_P(Writers, FullDisk, testing::ValuesIn(of_programs()),
                         [](const testing::TestParamInfo<Writer>& i) {
                             return std::string(i.param.name);
                         });
INSTANTIATE_TEST_SUITE_P(Writers, Killed, testing::ValuesIn(writers),
                         [](const testing::TestParamInfo<Writer>& i) {
                             return std::string(i.param.name);
                         });

} // namespace
