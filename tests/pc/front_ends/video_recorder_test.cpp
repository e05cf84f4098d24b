// Recording to a video: read back through libavformat and libavcodec, the
// file holds every frame the machine showed, each the captured picture
// (exactly in the lossless file, at the stated quality in the others), at
// time stamps of the mode's own refresh; it appears whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "harness/child_process.h"
#include "pc/core/exit_sequence.h"
#include "pc/devices/vga/dac_colour.h"
#include "pc/front_ends/common/sharp_scaler.h"
#include "tests/support/png_file.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/video_file.h"

namespace {

const std::string bin_dir = KORVEL_BIN_DIR;

std::vector<test::PngFile> captured_frames(const std::string& dir) {
    std::vector<test::PngFile> frames;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", n);
        if (!std::filesystem::exists(dir + name)) break;
        frames.push_back(test::read_png(dir + name));
        EXPECT_TRUE(frames.back().ok) << name;
    }
    return frames;
}

// The captured picture as RGB bytes through its own palette.
std::vector<uint8_t> rgb_of(const test::PngFile& png) {
    std::vector<uint8_t> rgb(png.pixels.size() * 3);
    for (size_t i = 0; i < png.pixels.size(); ++i) {
        const auto& c = png.palette[png.pixels[i]];
        rgb[i * 3] = c[0];
        rgb[i * 3 + 1] = c[1];
        rgb[i * 3 + 2] = c[2];
    }
    return rgb;
}

// The captured picture as the window's scaler draws it at width x height.
// The PNG's 8-bit palette goes back to the DAC's 6 bits it was made from.
std::vector<uint8_t> scaled_rgb_of(const test::PngFile& png, uint32_t width, uint32_t height) {
    pc::Frame f;
    f.width = png.width;
    f.height = png.height;
    f.pixels = png.pixels;
    for (size_t i = 0; i < 256 && i < png.palette.size(); ++i)
        for (size_t k = 0; k < 3; ++k) {
            uint8_t v6 = 0;
            while (pc::dac_to_8bit(v6) != png.palette[i][k] && v6 < 63) ++v6;
            f.palette[i * 3 + k] = v6;
        }
    std::vector<uint32_t> out(size_t(width) * height);
    pc::SharpScaler scaler;
    scaler.draw(f, pc::host_colours(f.palette, pc::xrgb_order), out.data(), width, width, height);
    std::vector<uint8_t> rgb(out.size() * 3);
    for (size_t i = 0; i < out.size(); ++i) {
        rgb[i * 3] = uint8_t(out[i] >> 16);
        rgb[i * 3 + 1] = uint8_t(out[i] >> 8);
        rgb[i * 3 + 2] = uint8_t(out[i]);
    }
    return rgb;
}

struct RecordedRun {
    harness::ChildResult result;
    std::vector<test::PngFile> captured;
    test::VideoFile video;
};

// A program run headless with a fixed clock for `frames` frames, captured
// and recorded to `name` with the settings added.
RecordedRun record(const test::TempDir& dir, const std::string& program, const std::string& name,
                   int frames, harness::Environment more = {}) {
    RecordedRun run;
    std::filesystem::create_directory(dir.file("frames"));
    harness::Environment env = {{"KORVEL_DISPLAY", "headless"},
                                {"KORVEL_CLOCK", "12:00:00.00"},
                                {"KORVEL_FRAMES", std::to_string(frames)},
                                {"KORVEL_CAPTURE", dir.file("frames")},
                                {"KORVEL_RECORD", dir.file(name)}};
    env.insert(env.end(), more.begin(), more.end());
    run.result = harness::run_program(bin_dir + "/" + program, {}, env, bin_dir);
    run.captured = captured_frames(dir.file("frames"));
    run.video = test::read_video(dir.file(name));
    return run;
}

// --- the lossless master -------------------------------------------------------

struct ModeCase {
    const char* name;
    const char* program;
    uint32_t width, height;
    // One frame's duration, num / den seconds: 800 dots x the mode's lines
    // at 25.175 MHz, in lowest terms.
    int64_t num, den;
};

void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

class LosslessVideo : public testing::TestWithParam<ModeCase> {};

TEST_P(LosslessVideo, HoldsEveryCapturedFrameExactlyAtTheModesRefresh) {
    const ModeCase& c = GetParam();
    test::TempDir dir;
    RecordedRun run = record(dir, c.program, "run.mkv", 150);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.err, "");
    ASSERT_TRUE(run.video.ok) << run.video.error;
    EXPECT_EQ(run.video.codec, "ffv1");
    EXPECT_EQ(run.video.pixel_format, "bgr0");
    EXPECT_EQ(run.video.width, c.width);
    EXPECT_EQ(run.video.height, c.height);
    // Shown on a 4:3 screen: pixels 4 x height / (3 x width) as wide as tall.
    EXPECT_EQ(run.video.aspect_num * 3 * c.width, run.video.aspect_den * 4 * c.height);
    ASSERT_GE(run.captured.size(), 150u);
    ASSERT_EQ(run.video.frames.size(), run.captured.size());
    // Matroska counts in milliseconds: each time stamp is frame k's exact
    // time, k x num / den seconds, to the nearest of them, so no drift.
    ASSERT_EQ(run.video.time_base_num, 1);
    ASSERT_EQ(run.video.time_base_den, 1000);
    for (size_t k = 0; k < run.captured.size(); ++k) {
        const int64_t exact_times_den = int64_t(k) * c.num * 1000; // ms x den
        EXPECT_LE(std::llabs(run.video.frames[k].pts * c.den - exact_times_den) * 2, c.den)
            << "frame " << k << " at " << run.video.frames[k].pts << " ms";
        EXPECT_TRUE(run.video.frames[k].rgb == rgb_of(run.captured[k]))
            << "video frame " << k << " is not captured frame " << k + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LosslessVideo,
    testing::Values(ModeCase{"Starfield320x240", "starfield", 320, 240, 2108, 125875},
                    ModeCase{"Modes320x200", "modes", 320, 200, 1796, 125875}),
    [](const testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

TEST(ScaledVideo, EachLosslessFrameIsTheWindowsScalerOutput) {
    test::TempDir dir;
    RecordedRun run = record(dir, "starfield", "run.mkv", 12, {{"KORVEL_RECORD_HEIGHT", "1080"}});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_TRUE(run.video.ok) << run.video.error;
    EXPECT_EQ(run.video.width, 1440u);
    EXPECT_EQ(run.video.height, 1080u);
    EXPECT_EQ(run.video.aspect_num, run.video.aspect_den);
    ASSERT_EQ(run.video.frames.size(), run.captured.size());
    for (size_t k = 0; k < run.captured.size(); ++k)
        EXPECT_TRUE(run.video.frames[k].rgb == scaled_rgb_of(run.captured[k], 1440, 1080))
            << "frame " << k;
}

TEST(ScaledVideo, AWholeFactorIsThatManyTimesTheWindowsLines) {
    test::TempDir dir;
    RecordedRun run = record(dir, "modes", "run.mkv", 3, {{"KORVEL_RECORD_HEIGHT", "3"}});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_TRUE(run.video.ok) << run.video.error;
    // 320 x 200 in the window at 3x: 720 lines of a 4:3 picture.
    EXPECT_EQ(run.video.width, 960u);
    EXPECT_EQ(run.video.height, 720u);
    ASSERT_FALSE(run.video.frames.empty());
    EXPECT_TRUE(run.video.frames[0].rgb == scaled_rgb_of(run.captured[0], 960, 720));
}

// 16:9 around the 4:3 picture: 240 black columns either side of 1080
// lines, and between them the scaler's picture exactly, not moved by a
// column nor stretched to the frame's width.
TEST(ScaledVideo, AWideFrameHasThePictureCentredBetweenBlackBars) {
    test::TempDir dir;
    RecordedRun run = record(dir, "starfield", "run.mkv", 6,
                             {{"KORVEL_RECORD_HEIGHT", "1080"}, {"KORVEL_RECORD_ASPECT", "16:9"}});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_TRUE(run.video.ok) << run.video.error;
    EXPECT_EQ(run.video.width, 1920u);
    EXPECT_EQ(run.video.height, 1080u);
    EXPECT_EQ(run.video.aspect_num, run.video.aspect_den);
    ASSERT_EQ(run.video.frames.size(), run.captured.size());
    ASSERT_FALSE(run.video.frames.empty());
    for (size_t k = 0; k < run.captured.size(); ++k) {
        const std::vector<uint8_t> picture = scaled_rgb_of(run.captured[k], 1440, 1080);
        const std::vector<uint8_t>& rgb = run.video.frames[k].rgb;
        size_t lit_bars = 0, wrong = 0;
        for (size_t y = 0; y < 1080; ++y)
            for (size_t x = 0; x < 1920; ++x)
                for (size_t c = 0; c < 3; ++c) {
                    const uint8_t v = rgb[(y * 1920 + x) * 3 + c];
                    if (x < 240 || x >= 1680)
                        lit_bars += v != 0;
                    else
                        wrong += v != picture[(y * 1440 + x - 240) * 3 + c];
                }
        EXPECT_EQ(lit_bars, 0u) << "frame " << k;
        EXPECT_EQ(wrong, 0u) << "frame " << k;
    }
}

// --- the files for sites ---------------------------------------------------------

struct LossyCase {
    const char* name;
    const char* file;
    const char* codec;
    double least_psnr; // the quality stated in README, in dB, for every frame
};

void PrintTo(const LossyCase& c, std::ostream* os) {
    *os << c.name;
}

class LossyVideo : public testing::TestWithParam<LossyCase> {};

// The bulge's wallpaper is rings of fully saturated colours a pixel or two
// wide, the hardest picture there is for colour at half resolution: 4:2:0
// alone, without a codec, keeps it near 27.5 dB at 1080 lines. Colour
// converted with the wrong matrix (BT.601 for the BT.709 the file says)
// falls to 24 dB, a shifted or left-out frame further.
TEST_P(LossyVideo, IsFourTwoZeroAtTheStatedQualityWithEveryFrame) {
    const LossyCase& c = GetParam();
    test::TempDir dir;
    RecordedRun run = record(dir, "bulge", c.file, 30, {{"KORVEL_RECORD_HEIGHT", "1080"}});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_TRUE(run.video.ok) << run.video.error;
    EXPECT_EQ(run.video.codec.rfind(c.codec, 0), 0u) << run.video.codec;
    EXPECT_EQ(run.video.pixel_format, "yuv420p");
    ASSERT_EQ(run.video.frames.size(), run.captured.size());
    double worst = 100;
    for (size_t k = 0; k < run.captured.size(); ++k)
        worst = std::min(
            worst, test::psnr(scaled_rgb_of(run.captured[k], 1440, 1080), run.video.frames[k].rgb));
    EXPECT_GE(worst, c.least_psnr);
    std::printf("%s: the worst frame at %.2f dB\n", c.file, worst);
}

INSTANTIATE_TEST_SUITE_P(Formats, LossyVideo,
                         testing::Values(LossyCase{"H264", "run.mp4", "h264", 26.5},
                                         LossyCase{"VP9", "run.webm", "vp9", 26}),
                         [](const testing::TestParamInfo<LossyCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(LossyVideo, AnMp4KeepsTheRefreshExactlyInItsTimeBase) {
    test::TempDir dir;
    RecordedRun run = record(dir, "starfield", "run.mp4", 90);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_TRUE(run.video.ok) << run.video.error;
    // 59.713 Hz: 125 875 / 2108 frames a second, and frame k at k x 2108 /
    // 125 875 s exactly.
    EXPECT_EQ(run.video.rate_num * 2108, run.video.rate_den * 125875);
    ASSERT_EQ(run.video.frames.size(), run.captured.size());
    for (size_t k = 0; k < run.video.frames.size(); ++k)
        EXPECT_EQ(run.video.frames[k].pts * run.video.time_base_num * 125875,
                  int64_t(k) * 2108 * run.video.time_base_den)
            << "frame " << k;
}

// --- re-timed -------------------------------------------------------------------

// Which captured frame each video frame is, in order (the starfield's frames
// all differ).
std::vector<size_t> shown_frames(const RecordedRun& run) {
    std::vector<size_t> shown;
    size_t next = 0;
    for (const test::VideoFrame& f : run.video.frames) {
        size_t from = shown.empty() ? 0 : shown.back();
        for (next = from; next < run.captured.size(); ++next)
            if (f.rgb == rgb_of(run.captured[next])) break;
        EXPECT_LT(next, run.captured.size()) << "video frame " << shown.size();
        shown.push_back(next);
    }
    return shown;
}

// Where the step from one shown frame to the next is `step`, and whether
// those places are spread evenly (their gaps differ by one frame at most).
void expect_even_steps(const std::vector<size_t>& shown, size_t step, size_t other) {
    std::vector<size_t> at;
    for (size_t i = 1; i < shown.size(); ++i) {
        size_t s = shown[i] - shown[i - 1];
        ASSERT_TRUE(s == step || s == other) << "a step of " << s << " at video frame " << i;
        if (s == step) at.push_back(i);
    }
    ASSERT_GE(at.size(), 5u);
    size_t shortest = SIZE_MAX, longest = 0;
    for (size_t i = 1; i < at.size(); ++i) {
        shortest = std::min(shortest, at[i] - at[i - 1]);
        longest = std::max(longest, at[i] - at[i - 1]);
    }
    EXPECT_LE(longest - shortest, 1u);
}

TEST(RetimedVideo, LeavesOutFramesEvenlyAtAWholeRateAndSaysSo) {
    test::TempDir dir;
    RecordedRun run = record(dir, "starfield", "run.mkv", 240, {{"KORVEL_RECORD_RATE", "50"}});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.err, "korvel: KORVEL_RECORD_RATE=50: the 59.713 Hz frames are re-timed "
                              "to 50 Hz by leaving out one frame in every 6.15, evenly\n");
    ASSERT_TRUE(run.video.ok) << run.video.error;
    // 241 frames of 2108 / 125 875 s are 4.036 s: 202 frames of 1/50 s begin
    // in them.
    EXPECT_EQ(run.video.frames.size(), 202u);
    for (size_t k = 0; k < run.video.frames.size(); ++k)
        ASSERT_EQ(run.video.frames[k].pts, int64_t(k) * 20) << "frame " << k;
    std::vector<size_t> shown = shown_frames(run);
    EXPECT_EQ(shown.front(), 0u);
    expect_even_steps(shown, 2, 1);
}

TEST(RetimedVideo, RepeatsFramesEvenlyAtAFasterRate) {
    test::TempDir dir;
    RecordedRun run = record(dir, "starfield", "run.mkv", 120, {{"KORVEL_RECORD_RATE", "75"}});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    ASSERT_TRUE(run.video.ok) << run.video.error;
    std::vector<size_t> shown = shown_frames(run);
    EXPECT_EQ(shown.back(), run.captured.size() - 1);
    expect_even_steps(shown, 0, 1);
}

// --- a mode change, and the ends of a run -----------------------------------------

TEST(VideoRunEnds, AModeChangeEndsTheVideoWithTheFramesBeforeInOneLine) {
    test::TempDir dir;
    // The modes example shows the next mode at a key: mode 1 is 320 x 240.
    RecordedRun run =
        record(dir, "modes", "run.mkv", 40, {{"KORVEL_INPUT", "10:key 39; 11:key B9"}});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.result.err, "korvel: the picture changed from 320 x 200 at 70.086 Hz to 320 x "
                              "240 at 59.713 Hz; the video " +
                                  dir.file("run.mkv") + " ends there\n");
    ASSERT_TRUE(run.video.ok) << run.video.error;
    ASSERT_FALSE(run.video.frames.empty());
    EXPECT_EQ(run.video.height, 200u);
    size_t first_mode = 0;
    while (first_mode < run.captured.size() && run.captured[first_mode].height == 200) ++first_mode;
    EXPECT_LT(first_mode, run.captured.size());
    ASSERT_EQ(run.video.frames.size(), first_mode);
    EXPECT_TRUE(run.video.frames.back().rgb == rgb_of(run.captured[first_mode - 1]));
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VideoRunEnds, ASignalFinishesTheFileWithEveryFrameAndAKillLeavesNothing) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        test::TempDir dir;
        std::filesystem::create_directory(dir.file("frames"));
        harness::Started child = harness::start_program(bin_dir + "/starfield", {},
                                                        {{"KORVEL_DISPLAY", "headless"},
                                                         {"KORVEL_CAPTURE", dir.file("frames")},
                                                         {"KORVEL_RECORD", dir.file("run.mp4")}},
                                                        bin_dir);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        kill(child.pid, sig);
        harness::ChildResult r = harness::finish(child, 30);
        if (sig == SIGKILL) {
            EXPECT_EQ(r.status, 128 + SIGKILL);
            // The temporary had no name: nothing is left.
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"frames"});
            continue;
        }
        EXPECT_EQ(r.status, 0) << strsignal(sig) << ": " << r.err;
        test::VideoFile video = test::read_video(dir.file("run.mp4"));
        ASSERT_TRUE(video.ok) << strsignal(sig) << ": " << video.error;
        std::vector<test::PngFile> captured = captured_frames(dir.file("frames"));
        EXPECT_GT(captured.size(), 10u);
        EXPECT_EQ(video.frames.size(), captured.size()) << strsignal(sig);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"frames", "run.mp4"}));
    }
}

// A file size limit stands for a full disk: writes past it fail.
TEST(VideoRunEnds, AFullDiskStopsTheRecordingInOneLineAndLeavesNoFile) {
    test::TempDir dir;
    const std::string path = dir.file("run.mkv");
    auto r = test::run_on_a_full_disk(bin_dir + "/starfield", bin_dir, 60'000,
                                      {{"KORVEL_DISPLAY", "headless"},
                                       {"KORVEL_CLOCK", "12:00:00.00"},
                                       {"KORVEL_FRAMES", "300"},
                                       {"KORVEL_RECORD", path}});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "korvel: cannot write " + path + ": " + std::strerror(EFBIG) +
                         "; the recording stops here, and leaves no file\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

TEST(VideoRunEnds, WhatCannotBeRecordedIsRefusedAtStartInOneLine) {
    struct Case {
        harness::Environment env;
        std::string line;
    };
    const Case cases[] = {
        {{{"KORVEL_RECORD", "/tmp/run.avi"}},
         "korvel: KORVEL_RECORD=\"/tmp/run.avi\" is not valid: expected a file name ending in "
         ".gif, .mkv, .mp4 or .webm\n"},
        {{{"KORVEL_RECORD", "/nonexistent/run.mkv"}},
         "korvel: KORVEL_RECORD=\"/nonexistent/run.mkv\" cannot be written: No such file or "
         "directory\n"},
        {{{"KORVEL_RECORD", "/tmp/run.mkv"}, {"KORVEL_RECORD_HEIGHT", "1081"}},
         "korvel: KORVEL_RECORD_HEIGHT=\"1081\" is not valid: expected a whole factor from 1 to "
         "16, or an even height from 120 to 4320 lines such as 1080 or 2160\n"},
        {{{"KORVEL_RECORD", "/tmp/run.mkv"}, {"KORVEL_RECORD_RATE", "0"}},
         "korvel: KORVEL_RECORD_RATE=\"0\" is not valid: expected a whole number of frames a "
         "second from 1 to 240\n"},
        {{{"KORVEL_RECORD_FORMAT", "avi"}},
         "korvel: KORVEL_RECORD_FORMAT=\"avi\" is not valid: expected gif, mkv, mp4 or webm\n"},
        {{{"KORVEL_RECORD", "/tmp/run.mkv"}, {"KORVEL_RECORD_ASPECT", "16/9"}},
         "korvel: KORVEL_RECORD_ASPECT=\"16/9\" is not valid: expected 4:3, or 16:9 for the 4:3 "
         "picture between black bars\n"},
        {{{"KORVEL_RECORD", "/tmp/run.mkv"}, {"KORVEL_RECORD_ASPECT", "16:9"}},
         "korvel: KORVEL_RECORD_ASPECT=\"16:9\" needs KORVEL_RECORD_HEIGHT: only a scaled picture "
         "is pillarboxed\n"},
    };
    for (const Case& c : cases) {
        harness::Environment env = c.env;
        env.push_back({"KORVEL_DISPLAY", "headless"});
        env.push_back({"KORVEL_FRAMES", "5"});
        auto r = harness::run_program(bin_dir + "/starfield", {}, env, bin_dir);
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_EQ(r.err, c.line);
    }
}

// The installed libraries without a codec a format needs: the preloaded
// library hides that one, and the program must refuse the file before it
// runs, naming what is missing, rather than stop at the first frame.
TEST(VideoRunEnds, ACodecTheLibrariesLackIsRefusedAtStartInOneLine) {
    struct Case {
        const char* file;
        const char* hidden;
        const char* problem;
    };
    const Case cases[] = {
        {"run.mkv", "ffv1", "the installed libavcodec has no ffv1 encoder"},
        {"run.mp4", "libx264", "the installed libavcodec has no libx264 encoder"},
        {"run.webm", "libvpx-vp9", "the installed libavcodec has no libvpx-vp9 encoder"},
        {"run.mkv", "matroska", "the installed libavformat has no matroska muxer"},
    };
    // The sanitizer's runtime would otherwise ask to be loaded first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string path = dir.file(c.file);
        auto r = harness::run_program(bin_dir + "/starfield", {},
                                      {{"KORVEL_DISPLAY", "headless"},
                                       {"KORVEL_FRAMES", "5"},
                                       {"KORVEL_RECORD", path},
                                       {"LD_PRELOAD", KORVEL_VIDEO_HIDDEN_CODEC},
                                       {"ASAN_OPTIONS", asan_options},
                                       {"KORVEL_TEST_HIDDEN_CODEC", c.hidden}},
                                      bin_dir);
        EXPECT_EQ(r.status, 2) << c.hidden;
        EXPECT_EQ(r.err,
                  "korvel: KORVEL_RECORD=\"" + path + "\" cannot be written: " + c.problem + "\n");
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{}) << c.hidden;
    }
}

// FFmpeg's libraries, and the hundred its codecs pull in, are the video
// module's: a run maps them only when it records a video, never for a GIF
// or no recording at all. What the loader says it loaded (LD_DEBUG=files)
// is read for the module and for libavcodec.
TEST(VideoModule, OnlyARunThatRecordsAVideoLoadsFfmpeg) {
    struct Case {
        const char* file; // recorded to, or none
        bool loads;
    };
    const Case cases[] = {{nullptr, false}, {"run.gif", false}, {"run.mkv", true}};
    for (const Case& c : cases) {
        test::TempDir dir;
        harness::Environment env = {
            {"KORVEL_DISPLAY", "headless"}, {"KORVEL_FRAMES", "3"}, {"LD_DEBUG", "files"}};
        if (c.file) env.push_back({"KORVEL_RECORD", dir.file(c.file)});
        auto r = harness::run_program(bin_dir + "/starfield", {}, env, bin_dir);
        const std::string shown = c.file ? c.file : "no recording";
        EXPECT_EQ(r.status, 0) << shown;
        EXPECT_EQ(r.err.find("file=libkorvel-video.so") != std::string::npos ||
                      r.err.find("/libkorvel-video.so") != std::string::npos,
                  c.loads)
            << shown;
        EXPECT_EQ(r.err.find("libavcodec.so") != std::string::npos, c.loads) << shown;
        if (c.file) {
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{c.file}) << shown;
        }
    }
}

// Without a video module of this build a video is refused before the
// program runs, in one line that says why, and leaves no file; a GIF, which
// is the machine's own, is recorded all the same.
TEST(VideoModule, WithoutAModuleOfThisBuildAVideoIsRefusedAtStartInOneLine) {
    struct Case {
        const char* module;
        const char* file;
        int status;
        std::string line; // the start of stderr
    };
    const std::string missing = "/nonexistent/libkorvel-video.so";
    std::vector<Case> cases = {
        {missing.c_str(), "run.mkv", 2,
         "cannot be written: KORVEL_VIDEO_MODULE=\"" + missing + "\": no such file\n"},
        {missing.c_str(), "run.gif", 0, ""},
#ifdef KORVEL_STALE_VIDEO_MODULE
        {KORVEL_STALE_VIDEO_MODULE, "run.mp4", 2,
         std::string("cannot be written: the video module ") + KORVEL_STALE_VIDEO_MODULE +
             " is of another build (0.9.0 GNU 1.0, not "},
#endif
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string path = dir.file(c.file);
        auto r = harness::run_program(bin_dir + "/starfield", {},
                                      {{"KORVEL_DISPLAY", "headless"},
                                       {"KORVEL_FRAMES", "3"},
                                       {"KORVEL_RECORD", path},
                                       {"KORVEL_VIDEO_MODULE", c.module}},
                                      bin_dir);
        EXPECT_EQ(r.status, c.status) << c.module << " " << c.file;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{c.file});
            continue;
        }
        const std::string start = "korvel: KORVEL_RECORD=\"" + path + "\" " + c.line;
        EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{}) << c.file;
    }
}

} // namespace
