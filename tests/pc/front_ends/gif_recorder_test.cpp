// Recording to an animated GIF: the frames in the file are the displayed
// frames, exactly, with delays that add up to the machine's time; the file
// stays readable however the run ends.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "harness/child_process.h"
#include "pc/front_ends/gif_recorder.h"
#include "pc/machine/machine.h"
#include "tests/support/eventually.h"
#include "tests/support/gif_file.h"
#include "tests/support/machine.h"
#include "tests/support/png_file.h"
#include "tests/support/real_mode.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string bin_dir = KORVEL_BIN_DIR;
constexpr pc::Picoseconds ps_per_hundredth = 10'000'000'000;

// --- the encoder on small frames ---------------------------------------------

pc::Frame small_frame(uint8_t fill) {
    pc::Frame f;
    f.width = 8;
    f.height = 4;
    f.pixels.assign(32, fill);
    for (size_t i = 0; i < 768; ++i) f.palette[i] = uint8_t(i % 64);
    return f;
}

std::array<uint8_t, 3> rgb8(const pc::Frame& f, uint8_t index) {
    auto scale = [](uint8_t v) { return uint8_t((v * 255 + 31) / 63); };
    return {scale(f.palette[index * 3]), scale(f.palette[index * 3 + 1]),
            scale(f.palette[index * 3 + 2])};
}

// Frames at `hundredths` apart: frame i at i x step.
struct Timed {
    pc::Frame frame;
    double at_hundredths;
};

test::GifFile record(const std::string& path, const std::vector<Timed>& frames,
                     double period_hundredths) {
    std::string error;
    auto r = pc::GifRecorder::start(path, error);
    EXPECT_TRUE(r) << error;
    if (!r) return {};
    for (const Timed& t : frames)
        EXPECT_EQ(r->add(t.frame, pc::Picoseconds(t.at_hundredths * ps_per_hundredth),
                         pc::Picoseconds(period_hundredths * ps_per_hundredth)),
                  "");
    EXPECT_EQ(r->finish(), "");
    return test::read_gif(path);
}

TEST(GifRecorder, StoresOnlyTheChangedRectangleAndALocalTableOnlyForAnotherPalette) {
    test::TempDir dir;
    pc::Frame first = small_frame(1);
    pc::Frame moved = first;
    moved.pixels[1 * 8 + 2] = 7; // (2, 1)
    moved.pixels[2 * 8 + 5] = 9; // (5, 2)
    // Index 1 (every other pixel) takes another colour: the whole picture
    // changes colour, though no index does.
    pc::Frame faded = moved;
    faded.palette[3] = 40;
    pc::Frame back = moved; // the first palette again: no table of its own

    test::GifFile gif =
        record(dir.file("r.gif"), {{first, 0}, {moved, 10}, {faded, 20}, {back, 30}}, 10);
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 4u);
    struct Expect {
        uint32_t x, y, w, h;
        bool local;
        const pc::Frame* frame;
    } expected[] = {{0, 0, 8, 4, false, &first},
                    {2, 1, 4, 2, false, &moved},
                    {0, 0, 8, 4, true, &faded},
                    {0, 0, 8, 4, false, &back}};
    for (size_t i = 0; i < 4; ++i) {
        const test::GifFrame& f = gif.frames[i];
        const Expect& e = expected[i];
        EXPECT_EQ(std::vector<uint32_t>({f.x, f.y, f.w, f.h}),
                  std::vector<uint32_t>({e.x, e.y, e.w, e.h}))
            << "frame " << i;
        EXPECT_EQ(f.local_table, e.local) << "frame " << i;
        EXPECT_EQ(f.pixels, e.frame->pixels) << "frame " << i;
        ASSERT_EQ(f.palette.size(), 256u);
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(f.palette[size_t(c)], rgb8(*e.frame, uint8_t(c))) << "frame " << i;
        EXPECT_EQ(f.delay, 10) << "frame " << i;
    }
}

struct DelayCase {
    const char* name;
    std::vector<double> times; // when each frame came, in hundredths
    std::vector<bool> changed; // whether it differs from the frame before
    double period;
    std::vector<int> delays;
};

void PrintTo(const DelayCase& c, std::ostream* os) {
    *os << c.name;
}

class GifDelays : public testing::TestWithParam<DelayCase> {};

TEST_P(GifDelays, FollowTheClockMergeRepeatsAndStayAtLeastTwoHundredths) {
    const DelayCase& c = GetParam();
    test::TempDir dir;
    std::vector<Timed> frames;
    uint8_t fill = 0;
    for (size_t i = 0; i < c.times.size(); ++i) {
        if (c.changed[i]) ++fill;
        frames.push_back({small_frame(fill), c.times[i]});
    }
    test::GifFile gif = record(dir.file("d.gif"), frames, c.period);
    ASSERT_TRUE(gif.ok) << gif.error;
    std::vector<int> delays;
    for (const auto& f : gif.frames) delays.push_back(f.delay);
    EXPECT_EQ(delays, c.delays);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GifDelays,
    testing::Values(
        // 60 Hz: every third frame would come less than two hundredths after
        // the one before and is left out.
        DelayCase{"SixtyHertz",
                  {0, 1.675, 3.35, 5.025, 6.7, 8.375, 10.05},
                  {true, true, true, true, true, true, true},
                  1.675,
                  {2, 3, 2, 3, 2}},
        // An unchanged frame lengthens the one before instead.
        DelayCase{"RepeatsMerge", {0, 10, 20, 30}, {true, false, false, true}, 10, {30, 10}},
        // A picture left for longer than a delay can say goes on in more
        // frames (the last frame, one hundredth long, borrows one).
        DelayCase{"LongStill", {0, 70000}, {true, true}, 1, {65535, 70000 - 65535 - 1, 2}},
        // A last frame that ends too soon takes time from the one before...
        DelayCase{"TheLastFrameBorrowsTime", {0, 10, 20.4}, {true, true, true}, 0.5, {10, 9, 2}},
        // ...or, when that has none to spare, gives its time to it.
        DelayCase{"TheLastFrameIsLeftOut", {0, 2}, {true, true}, 0.9, {3}}),
    [](const testing::TestParamInfo<DelayCase>& i) { return std::string(i.param.name); });

// --- the programs, headless --------------------------------------------------

// The frame rate of a mode from its CRTC timing: 25.175 MHz dot clock, 800
// dots a line, and the mode's lines per frame.
struct RunCase {
    const char* name;
    const char* program;
    double lines_per_frame;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordedRun : public testing::TestWithParam<RunCase> {};

bool same(const test::GifFrame& g, const test::PngFile& p) {
    return g.pixels == p.pixels && g.palette == p.palette;
}

TEST_P(RecordedRun, EveryGifFrameIsACapturedFrameAndTheDelaysAddUpToTheRun) {
    const RunCase& c = GetParam();
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("frames"));
    auto run = harness::run_program(bin_dir + "/" + c.program, {},
                                    {{"KORVEL_DISPLAY", "headless"},
                                     {"KORVEL_CLOCK", "12:00:00.00"},
                                     {"KORVEL_FRAMES", "600"},
                                     {"KORVEL_CAPTURE", dir.file("frames")},
                                     {"KORVEL_RECORD", dir.file("run.gif")}},
                                    bin_dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("run.gif.part")));

    std::vector<test::PngFile> captured;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/frame_%06d.png", n);
        if (!std::filesystem::exists(dir.file(name))) break;
        captured.push_back(test::read_png(dir.file(name)));
        ASSERT_TRUE(captured.back().ok) << name;
    }
    ASSERT_GE(captured.size(), 600u);
    test::GifFile gif = test::read_gif(dir.file("run.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_FALSE(gif.frames.empty());

    const double rate = 25'175'000.0 / (800 * c.lines_per_frame);
    auto hundredths_at = [&](size_t index) { return std::lround(100.0 * double(index) / rate); };
    // Each GIF frame is the next captured frame like it; the captured frames
    // between are repeats of the one before or left out, never two in a row.
    std::vector<size_t> kept;
    size_t next = 0;
    for (size_t i = 0; i < gif.frames.size(); ++i) {
        while (next < captured.size() && !same(gif.frames[i], captured[next])) {
            bool repeat = !kept.empty() && captured[next].pixels == captured[kept.back()].pixels &&
                          captured[next].palette == captured[kept.back()].palette;
            bool next_to_kept = !kept.empty() && next == kept.back() + 1;
            EXPECT_TRUE(repeat || next_to_kept)
                << "frame " << next + 1 << " is left out, and so is the one before";
            ++next;
        }
        ASSERT_LT(next, captured.size()) << "GIF frame " << i << " is no captured frame";
        kept.push_back(next++);
    }
    EXPECT_EQ(kept.front(), 0u);
    long sum = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        // The last two may share their time differently (the last one
        // shown at least two hundredths, or left out).
        if (i + 2 < kept.size()) {
            EXPECT_EQ(gif.frames[i].delay, hundredths_at(kept[i + 1]) - hundredths_at(kept[i]))
                << "GIF frame " << i;
        }
        EXPECT_GE(gif.frames[i].delay, 2) << "GIF frame " << i;
        sum += gif.frames[i].delay;
    }
    EXPECT_EQ(sum, hundredths_at(captured.size()));
    const double duration_ms = 1000.0 * double(captured.size()) / rate;
    EXPECT_NEAR(double(sum) * 10, duration_ms, 10.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordedRun,
                         testing::Values(RunCase{"Starfield320x240", "starfield", 527},
                                         RunCase{"Modes320x200", "modes", 449}),
                         [](const testing::TestParamInfo<RunCase>& i) {
                             return std::string(i.param.name);
                         });

// Waits (ten seconds at most) until the file at `path` has grown `writes`
// times after it first appeared: a recording writes each frame as it comes,
// so it then holds that many frames at least.
void wait_for_frames_written(const std::string& path, int writes) {
    std::error_code error;
    std::uintmax_t last = 0;
    int grown = -1; // its appearance is not a frame
    test::eventually(
        [&] {
            std::uintmax_t size = std::filesystem::file_size(path, error);
            if (!error && size > last) {
                last = size;
                ++grown;
            }
            return grown >= writes;
        },
        10);
}

TEST(RecordedRunEnds, AKilledRunLeavesAGifThatOpens) {
    test::TempDir dir;
    const std::string gif_path = dir.file("run.gif");
    // Killed at different moments of the writing, which goes on all the time.
    for (int wait_ms : {150, 400, 900}) {
        harness::Started child = harness::start_program(
            bin_dir + "/starfield", {},
            {{"KORVEL_DISPLAY", "headless"}, {"KORVEL_RECORD", gif_path}}, bin_dir);
        // The moments count from the recording's start, not the program's:
        // a loaded host may take longer than the shortest of them to get
        // the program to its second frame.
        wait_for_frames_written(gif_path, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        kill(child.pid, SIGKILL);
        harness::ChildResult r = harness::finish(child, 10);
        EXPECT_EQ(r.status, 128 + SIGKILL);
        test::GifFile gif = test::read_gif(gif_path);
        ASSERT_TRUE(gif.ok) << "killed after " << wait_ms << " ms: " << gif.error;
        EXPECT_GT(gif.frames.size(), 1u) << "killed after " << wait_ms << " ms";
        std::filesystem::remove(gif_path);
    }
}

// The frames lost make the run a failure: it goes on to its end, and ends
// with the status of lost output instead of 0.
TEST(RecordedRunEnds, AFullDiskStopsTheRecordingInOneLineAndTheRunGoesOnToFail) {
    test::TempDir dir;
    const std::string gif_path = dir.file("run.gif");
    const rlim_t room = 200'000;
    // A file size limit stands for a full disk: writes past it fail.
    auto r = test::run_on_a_full_disk(bin_dir + "/starfield", bin_dir, room,
                                      {{"KORVEL_DISPLAY", "headless"},
                                       {"KORVEL_CLOCK", "12:00:00.00"},
                                       {"KORVEL_FRAMES", "600"},
                                       {"KORVEL_RECORD", gif_path}});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, "korvel: cannot write " + gif_path + ": " + std::strerror(EFBIG) +
                         "; the recording stops here, with the frames before\n");
    test::GifFile gif = test::read_gif(gif_path);
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_GT(gif.frames.size(), 1u);
    EXPECT_LE(std::filesystem::file_size(gif_path), room);
}

// A recording is open when the run ends in every one of these ways; its file
// is finished at exit, after the exit handlers and static objects that went
// before it, and the run keeps the status its end gave it. The list of open
// recordings was once a static object destroyed before the handler that
// read it: a crash at exit, and the temporary file left behind.
struct OpenAtExit {
    const char* name;
    harness::Environment env;
    std::function<void()> run;
    int status;
    bool frames; // whether the recording got frames to keep
};

void PrintTo(const OpenAtExit& c, std::ostream* os) {
    *os << c.name;
}

class RecordingOpenAtExit : public testing::TestWithParam<OpenAtExit> {};

TEST_P(RecordingOpenAtExit, IsFinishedWholeAndTheStatusStands) {
    const OpenAtExit& c = GetParam();
    test::TempDir dir;
    harness::Environment env = c.env;
    env.push_back({"KORVEL_DISPLAY", "headless"});
    env.push_back({"KORVEL_RECORD", dir.file("run.gif")});
    auto r = harness::run_in_child(c.run, env);
    EXPECT_EQ(r.status, c.status) << r.err;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    if (!c.frames) {
        EXPECT_EQ(names, std::vector<std::string>{}) << "a recording without a frame leaves none";
        return;
    }
    EXPECT_EQ(names, std::vector<std::string>{"run.gif"});
    test::GifFile gif = test::read_gif(dir.file("run.gif"));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_GE(gif.frames.size(), 2u);
}

// Twenty frames of a picture that changes every frame, then an exit with
// the status given, the program never setting text mode again.
void frames_then_exit(int status) {
    test::set_bios_mode(0x13);
    for (int i = 0; i < 20; ++i) {
        test::set_dac_entry(0, uint8_t(i), 0, 0);
        test::wait_for_retrace();
    }
    std::exit(status);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RecordingOpenAtExit,
    testing::Values(
        // A setting refused at start: no recording is left behind.
        OpenAtExit{"ASettingRefusedAtStart",
                   {{"KORVEL_INSPECT", "/nonexistent"}},
                   [] { test::machine(); },
                   2,
                   false},
        OpenAtExit{"AProgramFailingWithoutLeaving", {}, [] { frames_then_exit(1); }, 1, true},
        OpenAtExit{"AProgramExitingWithoutLeaving", {}, [] { frames_then_exit(0); }, 3, true}),
    [](const testing::TestParamInfo<OpenAtExit>& i) { return std::string(i.param.name); });

// Before a frame is drawn: a directory in the recording's place would take
// the whole run and then fail its last step.
TEST(RecordedRunEnds, AFileThatCannotBeMadeStopsAtStart) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("taken.gif"));
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/run.gif", "No such file or directory"},
        {dir.file("taken.gif"), "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        auto r = harness::run_program(
            bin_dir + "/starfield", {},
            {{"KORVEL_DISPLAY", "headless"}, {"KORVEL_FRAMES", "3"}, {"KORVEL_RECORD", path}},
            bin_dir);
        EXPECT_EQ(r.status, 2) << path;
        EXPECT_EQ(r.err,
                  "korvel: KORVEL_RECORD=\"" + path + "\" cannot be written: " + reason + "\n");
        EXPECT_EQ(r.out, "");
    }
}

} // namespace
