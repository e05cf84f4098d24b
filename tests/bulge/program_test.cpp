// The built bulge program run headless as a user would run it, checked by the
// frames it leaves in the capture directory, its output and its exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "tests/bulge/fixtures.h"
#include "tests/support/png_file.h"
#include "tests/support/program_manners.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string program = std::string(KORVEL_BIN_DIR) + "/bulge";

class BulgeProgram : public testing::Test {
  protected:
    void SetUp() override { bulge_test::write_wallpaper(wallpapers, 0, picture); }

    harness::ChildResult run(harness::Environment env, const std::string& dir = {}) {
        env.push_back({"KORVEL_DISPLAY", "headless"});
        // Esc at frame 30 at the latest, so that a run that misses its input ends.
        if (std::none_of(env.begin(), env.end(),
                         [](auto& e) { return e.first == "KORVEL_FRAMES"; }))
            env.push_back({"KORVEL_FRAMES", "30"});
        env.push_back({"KORVEL_CAPTURE", frames.path()});
        return harness::run_program(program, {}, env, dir.empty() ? wallpapers.path() : dir);
    }

    // The numbers of the captured frames.
    std::vector<int> captured() const {
        std::vector<int> numbers;
        for (const auto& e : std::filesystem::directory_iterator(frames.path()))
            numbers.push_back(std::stoi(e.path().filename().string().substr(6, 6)));
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    test::PngFile frame(int number) const {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", number);
        return test::read_png(frames.file(name));
    }

    const pcx_writer::Picture picture = bulge_test::patterned(100, 100, 2);
    test::TempDir wallpapers, frames;
};

void expect_clean_exit(const harness::ChildResult& r) {
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "") << "the audit at exit";
}

std::vector<int> frames_up_to(int last) {
    std::vector<int> v;
    for (int i = 1; i <= last; ++i) v.push_back(i);
    return v;
}

// Frame 1 is the retrace the palette waits for during the start-up. The
// first frame of the lens loop (frame 2) shows the tiled wallpaper alone in
// its palette; the second (frame 3) the lens over it, a disc of radius 70
// around the lens's centre, which has moved by 1..3 pixels across and 0..2
// down from (160, 120) after the first frame's move and speed change.
TEST_F(BulgeProgram, FirstFrameShowsTheWallpaperThenTheLens) {
    expect_clean_exit(run({{"KORVEL_FRAMES", "3"}}));
    ASSERT_EQ(captured(), frames_up_to(3));

    test::PngFile first = frame(2), second = frame(3);
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_TRUE(second.ok) << second.error;
    ASSERT_EQ(first.width, 320u);
    ASSERT_EQ(first.height, 240u);
    auto dac = bulge_test::dac_palette(2);
    for (size_t i = 0; i < 256; ++i)
        for (size_t c = 0; c < 3; ++c)
            ASSERT_EQ(first.palette[i][c], (dac[3 * i + c] * 255 + 31) / 63) << "colour " << i;
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            ASSERT_EQ(first.at(x, y), bulge_test::tiled(picture, int32_t(x), int32_t(y)))
                << x << ", " << y;

    int changed = 0;
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x) {
            if (second.at(x, y) == first.at(x, y)) continue;
            ++changed;
            // Within 70 pixels of some centre (163..165, 121..123).
            int32_t dx = std::max(0, std::max(163 - int32_t(x), int32_t(x) - 165));
            int32_t dy = std::max(0, std::max(121 - int32_t(y), int32_t(y) - 123));
            ASSERT_LE(dx * dx + dy * dy, 4900) << x << ", " << y;
        }
    EXPECT_GT(changed, 10000);
}

// How a run ends: a key press or mouse motion ends it after the frame it
// comes in; a key pressed and released within one frame, or the mouse moved
// before the program asks the driver for events, does not.
struct EndCase {
    const char* name;
    harness::Environment env;
    int last_frame;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class BulgeEnd : public BulgeProgram, public testing::WithParamInterface<EndCase> {};

TEST_P(BulgeEnd, AfterTheFrameTheInputComesIn) {
    expect_clean_exit(run(GetParam().env));
    EXPECT_EQ(captured(), frames_up_to(GetParam().last_frame));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BulgeEnd,
    testing::Values(
        EndCase{"KeyDuringStartUp", {{"KORVEL_INPUT", "1:key 39"}}, 1},
        EndCase{"KeyPress", {{"KORVEL_INPUT", "6:key 1E"}}, 6},
        EndCase{
            "KeyPressedAndReleasedInOneFrame", {{"KORVEL_INPUT", "4:key 1E;4:key 9E;9:key 1E"}}, 9},
        EndCase{"MouseMotion", {{"KORVEL_INPUT", "7:mouse 1 0"}}, 7},
        EndCase{"MouseButton", {{"KORVEL_INPUT", "7:mouse 0 0 1"}}, 7},
        EndCase{"MouseDuringStartUp", {{"KORVEL_INPUT", "1:mouse 5 5"}, {"KORVEL_FRAMES", "8"}}, 8},
        EndCase{"NoMouseDriver", {{"KORVEL_MOUSE", "0"}, {"KORVEL_FRAMES", "8"}}, 8},
        EndCase{"FileTables", {{"KORVEL_FPU", "0"}, {"KORVEL_FRAMES", "8"}}, 8}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The build puts the wallpapers beside the program, so it runs from there
// with or without a coprocessor.
TEST_F(BulgeProgram, RunsFromItsOwnDirectory) {
    for (const char* fpu : {"1", "0"}) {
        SCOPED_TRACE(std::string("KORVEL_FPU=") + fpu);
        expect_clean_exit(run({{"KORVEL_FPU", fpu}, {"KORVEL_FRAMES", "5"}}, KORVEL_BIN_DIR));
    }
}

// A pipe under a wallpaper's name would hold the program in its open.
TEST_F(BulgeProgram, AWallpaperThatIsAPipeIsRefusedAtOnce) {
    test::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("bulge_wp.000").c_str(), 0600), 0);
    harness::Started child = harness::start_program(
        program, {}, {{"KORVEL_DISPLAY", "headless"}, {"KORVEL_FRAMES", "5"}}, dir.path());
    bool timed_out = false;
    harness::ChildResult r = harness::finish(child, 20, &timed_out);
    ASSERT_FALSE(timed_out) << "the program waits on the pipe";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nUnable to open file: bulge_wp.000\n");
    EXPECT_EQ(r.err, "bulge: Unable to open file: bulge_wp.000\n");
}

// Where the wallpapers are looked for: the current directory, as always, and
// only when it has none the program's own directory, so that an installed
// bulge runs from anywhere. The program is copied into a folder of its own,
// and the frame shows whose wallpaper was taken.
struct FolderCase {
    const char* name;
    bool in_current, beside_program;
    // Installed as deep as a path goes: the wallpaper's path is as long as
    // the host takes (PATH_MAX less its end).
    bool deep = false;
};

// A folder inside `dir` whose wallpapers' paths are `length` characters long.
std::string folder_with_wallpaper_paths_of(const std::string& dir, size_t length) {
    const size_t folder_length = length - std::string("/bulge_wp.000").size();
    std::string folder = dir;
    while (folder.size() < folder_length) {
        size_t part = std::min<size_t>(200, folder_length - folder.size() - 1);
        folder += "/" + std::string(part, 'd');
    }
    std::filesystem::create_directories(folder);
    return folder;
}

void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class BulgeWallpaperFolder : public BulgeProgram, public testing::WithParamInterface<FolderCase> {};

TEST_P(BulgeWallpaperFolder, CurrentDirectoryFirstThenBesideTheProgram) {
    const FolderCase& c = GetParam();
    test::TempDir current, installed;
    const std::string folder =
        c.deep ? folder_with_wallpaper_paths_of(installed.path(), PATH_MAX - 1) : installed.path();
    const std::string copy = folder + "/bulge";
    std::filesystem::copy_file(program, copy);
    const pcx_writer::Picture here = bulge_test::patterned(100, 100, 3);
    const pcx_writer::Picture there = bulge_test::patterned(64, 50, 4);
    if (c.in_current) bulge_test::write_wallpaper(current, 0, here);
    if (c.beside_program) {
        const std::vector<uint8_t> bytes = pcx_writer::encode(there);
        std::ofstream out(folder + "/" + bulge_test::wallpaper_file(0), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(out.good());
    }

    harness::Environment env{
        {"KORVEL_DISPLAY", "headless"}, {"KORVEL_FRAMES", "2"}, {"KORVEL_CAPTURE", frames.path()}};
    harness::ChildResult r = harness::run_program(copy, {}, env, current.path());
    if (!c.in_current && !c.beside_program) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\nROZARODID run-time error:\nUnable to open file: bulge_wp.000\n");
        EXPECT_EQ(r.err, "bulge: Unable to open file: bulge_wp.000\n");
        return;
    }
    expect_clean_exit(r);
    const pcx_writer::Picture& expected = c.in_current ? here : there;
    test::PngFile shown = frame(2);
    ASSERT_TRUE(shown.ok) << shown.error;
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            ASSERT_EQ(shown.at(x, y), bulge_test::tiled(expected, int32_t(x), int32_t(y)))
                << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, BulgeWallpaperFolder,
                         testing::Values(FolderCase{"OnlyInTheCurrentDirectory", true, false},
                                         FolderCase{"OnlyBesideTheProgram", false, true},
                                         FolderCase{"BothTheCurrentDirectoryWins", true, true},
                                         FolderCase{"NeitherStopsWithAMessage", false, false},
                                         FolderCase{"BesideTheProgramDeepDown", false, true, true}),
                         [](const testing::TestParamInfo<FolderCase>& info) {
                             return std::string(info.param.name);
                         });

// The demo reads no arguments: the two every program answers, and the rest
// refused, all before a frame is drawn.
TEST(BulgeArguments, HelpAndVersionAnswerAtOnceAndOthersAreRefused) {
    const std::string usage = "usage: bulge [--help | --version]";
    test::expect_help_and_version(program, usage, "bulge (korvel) " KORVEL_VERSION);
    test::expect_arguments_refused(
        program,
        {{{"--version", "--help"}, "bulge: bad argument \"--help\" (one too many); " + usage},
         {{"bulge_wp.000"}, "bulge: bad argument \"bulge_wp.000\"; " + usage},
         {{"--bogus", "--help"}, "bulge: bad argument \"--bogus\"; " + usage}});
}

} // namespace
