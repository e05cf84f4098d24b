// The starfield program as a user runs it: headless, with a fixed clock,
// scripted input and captured frames, checked by what it leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <set>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "harness/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/png_file.h"
#include "tests/support/program_manners.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string program = std::string(KORVEL_BIN_DIR) + "/starfield";

harness::Environment headless(const test::TempDir& frames, harness::Environment more = {}) {
    more.push_back({"KORVEL_DISPLAY", "headless"});
    more.push_back({"KORVEL_CAPTURE", frames.path()});
    return more;
}

std::vector<std::string> captured(const test::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string frame_name(uint32_t n) {
    std::string digits = std::to_string(n);
    return "frame_" + std::string(6 - digits.size(), '0') + digits + ".png";
}

std::vector<std::string> frame_names(uint32_t first, uint32_t last) {
    std::vector<std::string> names;
    for (uint32_t n = first; n <= last; ++n) names.push_back(frame_name(n));
    return names;
}

test::PngFile frame(const test::TempDir& dir, uint32_t n) {
    test::PngFile png = test::read_png(dir.file(frame_name(n)));
    EXPECT_TRUE(png.ok) << frame_name(n) << ": " << png.error;
    return png;
}

bool same_picture(const test::PngFile& a, const test::PngFile& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
           a.palette == b.palette;
}

size_t lit_pixels(const test::PngFile& png) {
    return size_t(std::count_if(png.pixels.begin(), png.pixels.end(), [](uint8_t c) { return c; }));
}

// A run that must end cleanly through the program's own exit: status 0,
// nothing on standard output, and no complaint from the audit at exit.
void run_clean(const std::string& path, const harness::Environment& env,
               const std::string& dir = {}) {
    auto r = harness::run_program(path, {}, env, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(StarfieldRun, TheSameClockGivesTheSameFrames) {
    test::TempDir first, second;
    const harness::Environment env = {{"KORVEL_CLOCK", "07:30:00.00"}, {"KORVEL_FRAMES", "150"}};
    run_clean(program, headless(first, env));
    run_clean(program, headless(second, env));
    ASSERT_EQ(captured(first), frame_names(1, 151));
    ASSERT_EQ(captured(second), frame_names(1, 151));
    for (uint32_t n = 1; n <= 151; ++n)
        EXPECT_TRUE(same_picture(frame(first, n), frame(second, n))) << "frame " << n;
    EXPECT_FALSE(same_picture(frame(first, 2), frame(first, 3))); // and it moves
}

// The field is drawn before the generator is seeded, so every run starts from
// the same stars. The first frame drawn (shown at frame 2) has turned nothing
// yet, and the stars reborn in it are black at the far end; from the next
// frame on, the seed's turns and rebirths show.
TEST(StarfieldRun, OtherClocksShareOnlyTheUnseededStart) {
    test::TempDir first, second;
    run_clean(program, headless(first, {{"KORVEL_CLOCK", "07:30:00.00"}, {"KORVEL_FRAMES", "60"}}));
    run_clean(program,
              headless(second, {{"KORVEL_CLOCK", "19:02:41.86"}, {"KORVEL_FRAMES", "60"}}));
    ASSERT_EQ(captured(first), frame_names(1, 61));
    ASSERT_EQ(captured(second), frame_names(1, 61));
    EXPECT_TRUE(same_picture(frame(first, 1), frame(second, 1)));
    EXPECT_TRUE(same_picture(frame(first, 2), frame(second, 2)));
    EXPECT_GT(lit_pixels(frame(first, 2)), 20u);
    for (uint32_t n = 3; n <= 61; ++n)
        EXPECT_FALSE(same_picture(frame(first, n), frame(second, n))) << "frame " << n;
}

struct InputCase {
    const char* name;
    const char* input;
    const char* mouse;   // KORVEL_MOUSE
    uint32_t last_frame; // the last frame shown before text mode
};

void PrintTo(const InputCase& c, std::ostream* os) {
    *os << c.name;
}

class StarfieldInput : public testing::TestWithParam<InputCase> {};

// The machine presses Esc at frame 30 in every case, so a run that the input
// does not end stops after frame 31. Input scripted at frame N arrives while
// the program draws the frame that frame N + 1 shows; the exit test after
// that frame ends the run.
TEST_P(StarfieldInput, EndsTheRunAtTheEndOfTheFrame) {
    const InputCase& c = GetParam();
    test::TempDir frames;
    run_clean(program, headless(frames, {{"KORVEL_FRAMES", "30"},
                                         {"KORVEL_INPUT", c.input},
                                         {"KORVEL_MOUSE", c.mouse},
                                         {"KORVEL_CLOCK", "07:30:00.00"}}));
    EXPECT_EQ(captured(frames), frame_names(1, c.last_frame));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StarfieldInput,
    testing::Values(InputCase{"KeyPress", "10:key 1E", "1", 11},
                    InputCase{"KeyPressAtTheFirstFrame", "1:key 39", "1", 2},
                    InputCase{"ExtendedKeyPress", "7:key E0;7:key 48", "1", 8},
                    InputCase{"KeyPressLateInAnEpisode", "25:key 01", "1", 26},
                    InputCase{"KeyReleaseAlone", "5:key 9E", "1", 31},
                    // The release is the latest key event by the end of the frame.
                    InputCase{"KeyPressAndReleaseInOneFrame", "5:key 1E;5:key 9E", "1", 31},
                    InputCase{"KeyPressReleasedAFrameLater", "5:key 1E;6:key 9E", "1", 6},
                    InputCase{"MouseMovement", "12:mouse 4 0", "1", 13},
                    InputCase{"MouseButton", "12:mouse 0 0 1", "1", 13},
                    InputCase{"MouseMovementWithoutADriver", "12:mouse 4 0", "0", 31},
                    InputCase{"KeyPressWithoutAMouseDriver", "12:mouse 4 0 1;20:key 1E", "0", 21}),
    [](const auto& info) { return std::string(info.param.name); });

// --- without a maths coprocessor ------------------------------------------

// The program copied alone into a directory of its own.
std::string install_program(const test::TempDir& dir) {
    const std::string copy = dir.file("starfield");
    fs::copy_file(program, copy);
    fs::permissions(copy, fs::perms::owner_all, fs::perm_options::add);
    return copy;
}

// A table file of `records` records, every one (sine, cosine).
std::vector<uint8_t> trig_file(int32_t records, int32_t sine, int32_t cosine) {
    std::vector<uint8_t> bytes;
    auto put = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    };
    put(records);
    for (int32_t i = 0; i < records; ++i) {
        put(sine);
        put(cosine);
    }
    return bytes;
}

// The first episode of this clock turns the field from the second frame drawn.
const harness::Environment turning_start = {
    {"KORVEL_FPU", "0"}, {"KORVEL_CLOCK", "12:00:00.00"}, {"KORVEL_FRAMES", "40"}};

TEST(StarfieldWithoutCoprocessor, TurnsTheFieldWithTheTablesOfTrigDatBesideIt) {
    test::TempDir with_tables, with_no_turn, frames, other_frames, elsewhere;
    fs::copy_file(std::string(KORVEL_BIN_DIR) + "/trig.dat", with_tables.file("trig.dat"));
    // Sines of 0 and cosines of 1 turn nothing.
    with_no_turn.write("trig.dat", trig_file(1440, 0, 1 << 30));

    // Started from another directory: the file is found beside the program.
    run_clean(install_program(with_tables), headless(frames, turning_start), elsewhere.path());
    run_clean(install_program(with_no_turn), headless(other_frames, turning_start),
              elsewhere.path());
    ASSERT_EQ(captured(frames), frame_names(1, 41));
    ASSERT_EQ(captured(other_frames), frame_names(1, 41));
    EXPECT_TRUE(same_picture(frame(frames, 2), frame(other_frames, 2)));
    EXPECT_GT(lit_pixels(frame(frames, 2)), 20u);
    for (uint32_t n = 3; n <= 41; ++n)
        EXPECT_FALSE(same_picture(frame(frames, n), frame(other_frames, n))) << "frame " << n;
}

TEST(StarfieldWithoutCoprocessor, StopsBeforeTheModeIsSetWhenTrigDatIsMissing) {
    test::TempDir dir, frames;
    // The current directory has a trig.dat; only the one beside the program counts.
    auto r = harness::run_program(install_program(dir), {}, headless(frames, turning_start),
                                  KORVEL_BIN_DIR);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "\nROZARODID run-time error:\nUnable to open file: " + dir.file("trig.dat") + "\n");
    EXPECT_EQ(r.err, "starfield: Unable to open file: " + dir.file("trig.dat") + "\n");
    EXPECT_EQ(captured(frames), std::vector<std::string>{});
}

// A trig.dat that is no regular file gets the error of a missing one, at
// once: a pipe with no writer would hold the program in its open for good.
struct NotAFileCase {
    const char* name;
    std::function<void(const std::string& path)> make;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) {
    *os << c.name;
}

class StarfieldTrigDatNotAFile : public testing::TestWithParam<NotAFileCase> {};

TEST_P(StarfieldTrigDatNotAFile, IsRefusedAsAFileThatCannotBeOpened) {
    test::TempDir dir, frames;
    const std::string copy = install_program(dir);
    GetParam().make(dir.file("trig.dat"));
    harness::Started child =
        harness::start_program(copy, {}, headless(frames, turning_start), dir.path());
    bool timed_out = false;
    harness::ChildResult r = harness::finish(child, 20, &timed_out);
    ASSERT_FALSE(timed_out) << "the program waits on trig.dat";
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out,
              "\nROZARODID run-time error:\nUnable to open file: " + dir.file("trig.dat") + "\n");
    EXPECT_EQ(r.err, "starfield: Unable to open file: " + dir.file("trig.dat") + "\n");
    EXPECT_EQ(captured(frames), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StarfieldTrigDatNotAFile,
    testing::Values(
        NotAFileCase{"Fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        NotAFileCase{"Directory", [](const std::string& p) { fs::create_directory(p); }},
        NotAFileCase{"Device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- however it is started --------------------------------------------------

struct StartCase {
    const char* name;
    const char* file;  // what is executed, found through PATH when it has no '/'
    const char* path;  // PATH
    const char* argv0; // nullptr: no arguments at all
    const char* cwd;   // where it starts
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StarfieldStarted : public testing::TestWithParam<StartCase> {};

// DOS told the program the full path it was loaded from; here the starter
// chooses argv[0], so the program must find trig.dat beside the executable
// itself. Every directory but the program's holds a trig.dat it would refuse.
TEST_P(StarfieldStarted, FindsTrigDatBesideTheExecutable) {
    const StartCase& c = GetParam();
    test::TempDir installed, links, elsewhere, frames;
    const std::string program_copy = install_program(installed);
    fs::copy_file(std::string(KORVEL_BIN_DIR) + "/trig.dat", installed.file("trig.dat"));
    fs::create_symlink(program_copy, links.file("starfield"));
    const std::vector<uint8_t> refused = trig_file(0, 0, 0);
    links.write("trig.dat", refused);
    elsewhere.write("trig.dat", refused);

    auto place = [&](std::string text) {
        for (const auto& [word, dir] :
             {std::pair{"INSTALLED", &installed}, std::pair{"LINKS", &links},
              std::pair{"ELSEWHERE", &elsewhere}}) {
            const std::string key = word;
            if (text.rfind(key, 0) == 0) text = dir->path() + text.substr(key.size());
        }
        return text;
    };
    const std::string file = place(c.file), path = place(c.path), cwd = place(c.cwd);
    const std::string argv0 = c.argv0 ? place(c.argv0) : "";
    const harness::Environment env = {{"PATH", path},
                                      {"KORVEL_FPU", "0"},
                                      {"KORVEL_DISPLAY", "headless"},
                                      {"KORVEL_CAPTURE", frames.path()},
                                      {"KORVEL_FRAMES", "3"}};
    auto r = harness::run_in_child(
        [&] {
            if (chdir(cwd.c_str()) != 0) _exit(126);
            std::vector<char*> argv;
            if (c.argv0) argv.push_back(const_cast<char*>(argv0.c_str()));
            argv.push_back(nullptr);
            execvp(file.c_str(), argv.data());
            std::perror("execvp");
            _exit(127);
        },
        env);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(captured(frames), frame_names(1, 4));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StarfieldStarted,
    testing::Values(
        // Installed on PATH and typed by name, as every installed program is.
        StartCase{"ThroughPath", "starfield", "INSTALLED", "starfield", "ELSEWHERE"},
        // Found through a link on PATH: the data lies beside the real file.
        StartCase{"ThroughALinkOnPath", "starfield", "LINKS", "starfield", "ELSEWHERE"},
        // A relative path that held only in the starter's directory.
        StartCase{"ByAPathRelativeToAnotherDirectory", "INSTALLED/starfield", "INSTALLED",
                  "./starfield", "ELSEWHERE"},
        // An argv[0] naming another directory altogether.
        StartCase{"WithAnArgv0NamingSomewhereElse", "INSTALLED/starfield", "INSTALLED",
                  "ELSEWHERE/starfield", "LINKS"},
        // No arguments at all, not even its name, from its own directory.
        StartCase{"WithoutArguments", "INSTALLED/starfield", "INSTALLED", nullptr, "INSTALLED"}),
    [](const auto& info) { return std::string(info.param.name); });

// The demo reads no arguments: the two every program answers, and the rest
// refused by name, all before a frame is drawn.
TEST(StarfieldArguments, HelpAndVersionAnswerAtOnceAndOthersAreRefused) {
    const std::string usage = "usage: starfield [--help | --version]";
    test::expect_help_and_version(program, usage, "starfield (korvel) " KORVEL_VERSION);
    const std::string refused = "starfield: bad argument ";
    test::expect_arguments_refused(
        program,
        {{{"--verbose"}, refused + "\"--verbose\"; " + usage},
         {{"-h"}, refused + "\"-h\"; " + usage},
         {{"--help", "more"}, refused + "\"more\" (one too many); " + usage},
         {{"--version", "--version"}, refused + "\"--version\" (one too many); " + usage},
         {{""}, refused + "\"\"; " + usage},
         // Whatever it holds, the line stays one line a terminal shows as it is.
         {{"a\nb\x1b[2J\"\\"}, refused + "\"a\\x0Ab\\x1B[2J\\x22\\x5C\"; " + usage},
         {{std::string(100, 'x')}, refused + "\"" + std::string(80, 'x') + "\"...; " + usage}});
}

} // namespace

namespace {

// The number after "key": in a snapshot's JSON (its first such member).
long json_number(const std::string& json, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(json, m, std::regex("\"" + key + "\":(-?[0-9]+)"))) return -1;
    return std::stol(m[1]);
}

// Every member name of a JSON text, once each: the shape of the snapshot.
std::set<std::string> member_names(const std::string& json) {
    std::set<std::string> names;
    const std::regex member("\"([a-z_0-9]+)\":");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), member);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

} // namespace

// The starfield shows page 1 at its first retrace and flips on every one
// after: the first write to the start address's high byte is that flip, of
// 4B (page 1 starts at 19200 = 4B00h), at frame 1 in the 320 x 240 mode's
// retrace, which starts at scan line 490.
TEST(StarfieldBreak, StopsHeadlessAtTheFirstFlipWithTheMomentsSnapshot) {
    test::TempDir dir;
    auto r = harness::run_program(program, {},
                                  {{"KORVEL_DISPLAY", "headless"},
                                   {"KORVEL_CLOCK", "12:00:00.00"},
                                   {"KORVEL_BREAK", "crtc.start_address_high"},
                                   {"KORVEL_INSPECT", dir.path()},
                                   {"KORVEL_CAPTURE_FRAMES", "1"}});
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.err, "korvel: KORVEL_BREAK=\"crtc.start_address_high\": stopped at "
                     "crtc.start_address_high=4B, frame 1, scan line 490; the VGA then: " +
                         dir.path() + "/break_000001.json\n");
    const std::string moment = test::read_text(dir.file("break_000001.json"));
    EXPECT_EQ(json_number(moment, "frame"), 1);
    EXPECT_EQ(json_number(moment, "beam_line"), 490);
    EXPECT_EQ(json_number(moment, "start_address_high"), 0x4B) << "the write is in the snapshot";
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(fs::exists(dir.file("break_000001_plane" + std::to_string(p) + ".png")));
    // In the form of KORVEL_INSPECT's own snapshot of the same run.
    const std::string dump = test::read_text(dir.file("frame_000001.json"));
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(member_names(moment), member_names(dump));
}

// Without KORVEL_INSPECT the snapshot goes into the current directory, which
// is checked at start as every directory a setting names is: one that can
// take no file (here, one removed from under the run) refuses the run before
// the program starts, rather than losing the snapshot at the break.
TEST(StarfieldBreak, ACurrentDirectoryThatTakesNoFileIsRefusedAtStart) {
    test::TempDir dir;
    const std::string gone = dir.file("gone");
    ASSERT_TRUE(fs::create_directory(gone));
    auto r = harness::run_in_child(
        [&] {
            if (chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0) _exit(126);
            execl(program.c_str(), program.c_str(), nullptr);
            _exit(127);
        },
        {{"KORVEL_DISPLAY", "headless"},
         {"KORVEL_CLOCK", "12:00:00.00"},
         {"KORVEL_BREAK", "crtc.start_address_high"}});
    EXPECT_EQ(r.status, 2) << r.err;
    // The reason is the file system's own (a removed directory takes no
    // file, by one error or another).
    const std::string line = "korvel: KORVEL_BREAK: the current directory, where its snapshot "
                             "goes without KORVEL_INSPECT, cannot be written: ";
    EXPECT_EQ(r.err.rfind(line, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(StarfieldBreak, GoesOnPastWritesOfAnotherValue) {
    // Page 0's flip (00) comes at frame 2: a break on it passes frame 1's 4B.
    test::TempDir dir;
    auto r = harness::run_program(program, {},
                                  {{"KORVEL_DISPLAY", "headless"},
                                   {"KORVEL_CLOCK", "12:00:00.00"},
                                   {"KORVEL_BREAK", "dac[300], crtc.start_address_high=00"},
                                   {"KORVEL_SHOTS", dir.path()}},
                                  dir.path());
    EXPECT_EQ(r.status, 2) << "dac[300] is no entry";
    r = harness::run_program(program, {},
                             {{"KORVEL_DISPLAY", "headless"},
                              {"KORVEL_CLOCK", "12:00:00.00"},
                              {"KORVEL_BREAK", "crtc.start_address_high=00, 3D5=4B"}},
                             dir.path());
    // By its port: the CRTC's data port, of no other 4B before the flip.
    EXPECT_EQ(r.status, 7);
    EXPECT_NE(r.err.find("\"3D5=4B\": stopped at crtc.start_address_high=4B, frame 1, scan line "
                         "490; the VGA then: ./break_000001.json"),
              std::string::npos)
        << r.err;
    r = harness::run_program(program, {},
                             {{"KORVEL_DISPLAY", "headless"},
                              {"KORVEL_CLOCK", "12:00:00.00"},
                              {"KORVEL_BREAK", "crtc.start_address_high=00"}},
                             dir.path());
    EXPECT_EQ(r.status, 7);
    EXPECT_NE(r.err.find("stopped at crtc.start_address_high=00, frame 2, scan line 490"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(dir.file("break_000002.json")));
}
