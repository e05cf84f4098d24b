// Frame capture: the PNG files a capture writes, which frames it writes, and
// the check of the capture directory at start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <thread>

#include "harness/child_process.h"
#include "pc/front_ends/capture.h"
#include "pc/machine/machine.h"
#include "tests/support/gif_file.h"
#include "tests/support/png_file.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(CapturePng, IsIndexedWithTheScaledPaletteAndThePixelAspect) {
    test::TempDir dir;
    pc::Frame f;
    f.number = 7;
    f.width = 5;
    f.height = 3;
    for (uint8_t i = 0; i < 15; ++i) f.pixels.push_back(uint8_t(i * 17));
    const uint8_t levels[] = {0, 1, 21, 32, 42, 62, 63};
    for (size_t i = 0; i < sizeof levels; ++i) f.palette[i * 3 + 1] = levels[i];
    f.palette[3 * 255] = 63;

    ASSERT_EQ(pc::write_frame_png(dir.file("f.png"), f), "");
    test::PngFile png = test::read_png(dir.file("f.png"));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.width, 5u);
    EXPECT_EQ(png.height, 3u);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, 3); // palette
    ASSERT_EQ(png.palette.size(), 256u);
    // v x 255 / 63, rounded to the nearest.
    const uint8_t scaled[] = {0, 4, 85, 130, 170, 251, 255};
    for (size_t i = 0; i < sizeof levels; ++i) EXPECT_EQ(png.palette[i][1], scaled[i]) << i;
    EXPECT_EQ(png.palette[255][0], 255);
    EXPECT_EQ(png.pixels, f.pixels);
    ASSERT_TRUE(png.has_phys);
    EXPECT_EQ(png.phys_unit, 0); // a ratio, not a resolution
    // 5 x 3 pixels over a 4:3 screen: 15 to 12 pixels per unit across and down.
    EXPECT_EQ(png.phys_x, 5u);
    EXPECT_EQ(png.phys_y, 4u);
}

struct AspectCase {
    uint32_t width, height, x, y;
};

class PixelAspect : public testing::TestWithParam<AspectCase> {};

TEST_P(PixelAspect, StretchesThePictureTo4By3) {
    auto [w, h, x, y] = GetParam();
    EXPECT_EQ(pc::pixels_per_unit_4_3(w, h), std::make_pair(x, y));
}

// 320 x 200 pixels are taller than wide (six across for every five down);
// 320 x 240 pixels are square.
INSTANTIATE_TEST_SUITE_P(Modes, PixelAspect,
                         testing::Values(AspectCase{320, 200, 6, 5}, AspectCase{320, 240, 1, 1},
                                         AspectCase{320, 400, 3, 5}, AspectCase{360, 240, 9, 8},
                                         AspectCase{360, 480, 9, 16}, AspectCase{256, 60, 16, 5}));

TEST(CapturePng, AFileThatCannotBeCreatedIsReported) {
    pc::Frame f;
    f.width = f.height = 1;
    f.pixels = {0};
    std::string problem = pc::write_frame_png("/nonexistent-korvel-dir/f.png", f);
    EXPECT_NE(problem.find("/nonexistent-korvel-dir/f.png"), std::string::npos) << problem;
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A disk that fills up mid-frame, as the writer sees it: the write fails.
TEST(CapturePng, AFullDiskIsReportedWithTheSystemsReasonAndLeavesNoPartialFile) {
    test::TempDir dir;
    const std::string path = dir.file("frame_000001.png");
    auto r = harness::run_in_child([&] {
        pc::Frame f;
        f.width = 320;
        f.height = 240;
        // Noise, so that the picture does not compress below the limit.
        uint32_t seed = 1;
        for (uint32_t i = 0; i < f.width * f.height; ++i) {
            seed = seed * 1103515245u + 12345u;
            f.pixels.push_back(uint8_t(seed >> 24));
        }
        test::disk_full_after(4096);
        std::printf("%s", pc::write_frame_png(path, f).c_str());
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "cannot write " + path + ": " + std::strerror(EFBIG));
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{}) << "nothing half-written is left";
}

// A whole run of each demo that captures, with the leak checker on: in the
// sanitizer build the programs carry it, and a block the machine, a front
// end or the library left unfreed and unreachable at exit is reported on
// stderr and fails the run. (In other builds the same run checks the frames
// and the exit alone.)
class CaptureRun : public testing::TestWithParam<const char*> {};

TEST_P(CaptureRun, WritesEveryFrameAndLeavesNothingUnfreed) {
    test::TempDir dir;
    auto r = harness::run_program(KORVEL_BIN_DIR "/" + std::string(GetParam()), {},
                                  {{"KORVEL_DISPLAY", "headless"},
                                   {"KORVEL_CAPTURE", dir.path()},
                                   {"KORVEL_FRAMES", "40"},
                                   {"KORVEL_CLOCK", "12:00:00.00"},
                                   {"KORVEL_INPUT", "20:mouse 3 4"},
                                   {"ASAN_OPTIONS", "detect_leaks=1"}},
                                  KORVEL_BIN_DIR);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("frame_000001.png")));
}

INSTANTIATE_TEST_SUITE_P(Demos, CaptureRun, testing::Values("starfield", "bulge"),
                         [](const auto& info) { return std::string(info.param); });

// Ctrl+C, SIGTERM or a closed terminal's SIGHUP to a headless run that
// captures: the program is asked to leave by an Esc and goes through its own exit, after the frame
// it is writing, so every frame file is a whole picture.
class CaptureStopped : public testing::TestWithParam<int> {
  protected:
    // Bulge run headless with these settings and KORVEL_CAPTURE, given the
    // signal once frame 30 is written; what it left when it ended.
    harness::ChildResult stopped_run(harness::Environment env) {
        env.push_back({"KORVEL_DISPLAY", "headless"});
        env.push_back({"KORVEL_CAPTURE", dir.path()});
        harness::Started child =
            harness::start_program(KORVEL_BIN_DIR "/bulge", {}, env, KORVEL_BIN_DIR);
        for (int waited = 0; !std::filesystem::exists(dir.file("frame_000030.png")); ++waited) {
            if (waited >= 2000) {
                ADD_FAILURE() << "no frame 30 in 20 s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(child.pid, GetParam());
        return harness::finish(child, 20);
    }
    test::TempDir dir;
};

TEST_P(CaptureStopped, BySignalLeavesOnlyWholeFrames) {
    harness::ChildResult r = stopped_run({});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "the audit is clean";
    std::vector<std::string> names = entries(dir.path());
    ASSERT_GE(names.size(), 30u);
    for (size_t i = 0; i < names.size(); ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "frame_%06zu.png", i + 1);
        ASSERT_EQ(names[i], expected);
        test::PngFile png = test::read_png(dir.file(names[i]));
        EXPECT_TRUE(png.ok) << names[i] << ": " << png.error;
    }
}

// The same with a recording as well: the recording passes the signal's way
// out on to the capture behind it, and its file stays a GIF a viewer opens.
TEST_P(CaptureStopped, BySignalWhileRecordingEndsBothInOrder) {
    const std::string gif = dir.file("run.gif");
    harness::ChildResult r = stopped_run({{"KORVEL_RECORD", gif}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "the audit is clean";
    test::GifFile recorded = test::read_gif(gif);
    ASSERT_TRUE(recorded.ok) << recorded.error;
    EXPECT_GE(recorded.frames.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Signals, CaptureStopped, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& i) {
                             return std::string(i.param == SIGINT    ? "Sigint"
                                                : i.param == SIGTERM ? "Sigterm"
                                                                     : "Sighup");
                         });

// A run started with SIGHUP ignored (nohup, a background job of a shell)
// keeps ignoring it: it runs on to its last frame rather than leaving.
TEST(HangUpIgnored, AtStartStaysIgnored) {
    test::TempDir dir;
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGHUP, &ignore, &before);
    harness::Started child = harness::start_program(
        KORVEL_BIN_DIR "/bulge", {},
        {{"KORVEL_DISPLAY", "headless"}, {"KORVEL_CAPTURE", dir.path()}, {"KORVEL_FRAMES", "120"}},
        KORVEL_BIN_DIR);
    sigaction(SIGHUP, &before, nullptr);
    for (int waited = 0; !std::filesystem::exists(dir.file("frame_000010.png")) && waited < 2000;
         ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(child.pid, SIGHUP);
    harness::ChildResult r = harness::finish(child, 20);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.file("frame_000120.png")))
        << entries(dir.path()).size() << " frames";
}

} // namespace
