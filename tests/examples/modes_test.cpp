// The modes example, run headless as a user would run it, checked by the
// frames it leaves in the capture directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "harness/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/png_file.h"
#include "tests/support/program_manners.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string program = std::string(KORVEL_BIN_DIR) + "/modes";

harness::Environment headless(const test::TempDir& dir, harness::Environment more = {}) {
    more.push_back({"KORVEL_DISPLAY", "headless"});
    more.push_back({"KORVEL_CAPTURE", dir.path()});
    return more;
}

// A directory iterator gives entries in no particular order, hence the sort. Frame numbers are
// padded to six digits, so sorting by name is also sorting by frame.
std::vector<std::string> captured(const test::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The two sizes differ in mode 8 alone: the screen there has 70 rows but the CRTC shows 60, so
// rows 60 to 69 are not in the picture.
struct CardCase {
    int mode;
    uint32_t width, height; // what the CRTC shows
    int32_t screen_width, screen_height;
};

void PrintTo(const CardCase& c, std::ostream* os) {
    *os << "mode " << c.mode;
}

class TestCard : public testing::TestWithParam<CardCase> {};

TEST_P(TestCard, IsCapturedAtTheSizeTheCrtcShows) {
    const CardCase& c = GetParam();
    test::TempDir dir;
    auto r = harness::run_program(
        program, {std::to_string(c.mode)},
        headless(dir, {{"KORVEL_FRAMES", "3"}, {"KORVEL_CAPTURE_FRAMES", "2"}}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(captured(dir), std::vector<std::string>{"frame_000002.png"});

    test::PngFile png = test::read_png(dir.file("frame_000002.png"));
    ASSERT_TRUE(png.ok) << png.error;
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);
    ASSERT_EQ(png.palette.size(), 256u);
    EXPECT_EQ(png.palette[1], (std::array<uint8_t, 3>{0, 0, 170}));
    EXPECT_EQ(png.palette[14], (std::array<uint8_t, 3>{255, 255, 85}));
    EXPECT_EQ(png.palette[15], (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_TRUE(png.has_phys);

    const int32_t w = c.screen_width, h = c.screen_height;
    EXPECT_EQ(png.at(0, 0), 14); // a diagonal starts in each top corner
    EXPECT_EQ(png.at(w - 1, 0), 14);
    EXPECT_EQ(png.at(w / 2, 0), 15); // the border
    EXPECT_EQ(png.at(0, h / 3), 15);
    EXPECT_EQ(png.at(w - 1, h / 3), 15);
    EXPECT_EQ(png.at(w / 2, 2), 1); // the fill
    EXPECT_EQ(png.at(w / 4, h / 4 + 3), 1);
    if (uint32_t(h) == c.height) {
        EXPECT_EQ(png.at(w / 2, h - 1), 15);
    }
    for (int i = 0; i < 256; ++i) // the colours at the centre
        ASSERT_EQ(png.at(w / 2 - 8 + i % 16, h / 2 - 8 + i / 16), i) << "colour " << i;
}

INSTANTIATE_TEST_SUITE_P(
    AllModes, TestCard,
    testing::Values(CardCase{0, 320, 200, 320, 200}, CardCase{1, 320, 240, 320, 240},
                    CardCase{2, 320, 400, 320, 400}, CardCase{3, 360, 240, 360, 240},
                    CardCase{4, 360, 256, 360, 256}, CardCase{5, 360, 282, 360, 282},
                    CardCase{6, 360, 480, 360, 480}, CardCase{7, 360, 512, 360, 512},
                    CardCase{8, 256, 60, 256, 70}),
    [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

// KORVEL_INSPECT's dump of a test card names the library's pages of the
// mode, though the card shows only page 0: mode 8's are four of 4480 bytes
// (all 70 rows), not the seventeen of the 3840 bytes the CRTC shows.
struct DumpCase {
    int mode;
    std::string pages; // the start of the dump's "pages"
};

void PrintTo(const DumpCase& c, std::ostream* os) {
    *os << "mode " << c.mode;
}

class InspectDump : public testing::TestWithParam<DumpCase> {};

TEST_P(InspectDump, NamesTheLibrarysPages) {
    test::TempDir dir;
    auto r = harness::run_program(program, {std::to_string(GetParam().mode)},
                                  {{"KORVEL_DISPLAY", "headless"},
                                   {"KORVEL_FRAMES", "3"},
                                   {"KORVEL_INSPECT", dir.path()},
                                   {"KORVEL_CAPTURE_FRAMES", "2"}});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string json = test::read_text(dir.file("frame_000002.json"));
    EXPECT_NE(json.find("\"pages\":{\"latched_start\":0," + GetParam().pages), std::string::npos)
        << json.substr(json.find("\"pages\""), 120);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, InspectDump,
    testing::Values(DumpCase{1, "\"page_bytes\":19200,\"count\":3,\"displayed\":0,"},
                    DumpCase{6, "\"page_bytes\":43200,\"count\":1,\"displayed\":0,"},
                    DumpCase{8, "\"page_bytes\":4480,\"count\":4,\"displayed\":0,"}),
    [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

// The sizes of the captured frames, one entry per run of equal sizes.
std::vector<std::string> size_runs(const test::TempDir& dir) {
    // Equal neighbours collapse, so the number of frames spent in a mode does not matter, but a
    // size that comes back later is a new entry and the order is checked.
    std::vector<std::string> runs;
    for (const std::string& name : captured(dir)) {
        test::PngFile png = test::read_png(dir.file(name));
        std::string size = std::to_string(png.width) + "x" + std::to_string(png.height);
        if (runs.empty() || runs.back() != size) runs.push_back(size);
    }
    return runs;
}

TEST(ModesExample, StepsThroughAllNineModesOneKeyPressEach) {
    test::TempDir dir;
    // Space pressed every third frame and released the frame after.
    std::string input;
    for (int k = 1; k <= 9; ++k)
        input += std::to_string(3 * k) + ":key 39;" + std::to_string(3 * k + 1) + ":key B9;";
    auto r = harness::run_program(program, {}, headless(dir, {{"KORVEL_INPUT", input}}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(size_runs(dir),
              (std::vector<std::string>{"320x200", "320x240", "320x400", "360x240", "360x256",
                                        "360x282", "360x480", "360x512", "256x60"}));
}

TEST(ModesExample, EscEndsTheTour) {
    test::TempDir dir;
    auto r = harness::run_program(program, {},
                                  headless(dir, {{"KORVEL_INPUT", "3:key 39;4:key B9;6:key 01"}}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(size_runs(dir), (std::vector<std::string>{"320x200", "320x240"}));
}

// A bounded run whose program never takes the Esc of KORVEL_FRAMES: it waits
// for a key held for ever to come up, or it reads the Esc as the second byte
// of an extended key. The machine ends the run itself some frames after the
// Esc, in one line and a status of its own; it used to run for ever.
struct NeverLeaves {
    const char* name;
    const char* input;
};

void PrintTo(const NeverLeaves& c, std::ostream* os) {
    *os << c.name;
}

class UnheededEsc : public testing::TestWithParam<NeverLeaves> {};

TEST_P(UnheededEsc, EndsTheBoundedRunAfterItsGrace) {
    test::TempDir dir;
    harness::Started run =
        harness::start_program(program, {},
                               headless(dir, {{"KORVEL_FRAMES", "10"},
                                              {"KORVEL_CAPTURE_FRAMES", "600-700"},
                                              {"KORVEL_INPUT", GetParam().input}}));
    bool hung = false;
    harness::ChildResult r = harness::finish(run, 60, &hung);
    ASSERT_FALSE(hung) << "the bounded run did not end";
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.err, "korvel: KORVEL_FRAMES=10: the program did not leave within 600 frames of "
                     "the Esc; the run ends here\n");
    // Frame 610 is the last: 600 after the Esc's.
    std::vector<std::string> names = captured(dir);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "frame_000610.png");
}

INSTANTIATE_TEST_SUITE_P(Inputs, UnheededEsc,
                         testing::Values(NeverLeaves{"AKeyHeldForEver", "5:key 1E"},
                                         NeverLeaves{"ALoneExtendedPrefix", "5:key E0"}),
                         [](const testing::TestParamInfo<NeverLeaves>& i) {
                             return std::string(i.param.name);
                         });

TEST(ModesExample, CapturesOnlyTheFramesAsked) {
    test::TempDir dir;
    auto r = harness::run_program(
        program, {"1"},
        headless(dir, {{"KORVEL_FRAMES", "9"}, {"KORVEL_CAPTURE_FRAMES", "2-3,5"}}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(captured(dir), (std::vector<std::string>{"frame_000002.png", "frame_000003.png",
                                                       "frame_000005.png"}));
}

TEST(ModesArguments, HelpAndVersionAnswerAtOnceAndOthersAreRefused) {
    const std::string usage =
        "usage: modes [N | --help | --version]   (N = 0 to 8: that mode only)";
    test::expect_help_and_version(program, usage, "modes (korvel) " KORVEL_VERSION);
    const std::string refused = "modes: bad argument ";
    // A mode is one digit from 0 to 8, and comes alone.
    test::expect_arguments_refused(program,
                                   {{{"--help", "1"}, refused + "\"1\" (one too many); " + usage},
                                    {{"--versions"}, refused + "\"--versions\"; " + usage},
                                    {{"9"}, refused + "\"9\"; " + usage},
                                    {{"x"}, refused + "\"x\"; " + usage},
                                    {{"-1"}, refused + "\"-1\"; " + usage},
                                    {{"01"}, refused + "\"01\"; " + usage},
                                    {{""}, refused + "\"\"; " + usage},
                                    {{"1", "2"}, refused + "\"2\" (one too many); " + usage},
                                    {{"x", "2"}, refused + "\"x\"; " + usage}});
}

} // namespace
