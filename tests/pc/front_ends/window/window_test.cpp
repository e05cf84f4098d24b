// The window on a real X server (Xvfb, one per test): when it opens and
// closes, its size, the picture it shows, host input, and leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <set>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "harness/child_process.h"
#include "harness/x_server.h"
#include "pc/core/exit_sequence.h"
#include "pc/devices/vga/dac_colour.h"
#include "pc/front_ends/window/renderer_probe.h"
#include "pc/front_ends/window/window.h"
#include "pc/machine/machine.h"
#include "pc/machine/machine_host_port.h"
#include "tests/support/eventually.h"
#include "tests/support/file_contents.h"
#include "tests/support/gif_file.h"
#include "tests/support/letterboxed_picture.h"
#include "tests/support/machine.h"
#include "tests/support/png_file.h"
#include "tests/support/real_mode.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unchained_mode.h"
#include "tests/support/video_file.h"
#include "tests/support/x_display.h"

namespace {

using namespace std::chrono_literals;

const std::string bin_dir = KORVEL_BIN_DIR;

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        server_ = harness::XServer::start(1280, 1024, why);
        if (!server_) GTEST_SKIP() << "no X server for the window tests: " << why;
        x_ = std::make_unique<test::XClient>(server_->display());
        ASSERT_TRUE(x_->connected());
    }
    void TearDown() override {
        if (child_.pid > 0) harness::finish(child_, 5);
    }

    const std::string& display() const { return server_->display(); }
    harness::Environment env(harness::Environment more = {}) const {
        more.push_back({"DISPLAY", display()});
        more.push_back({"KORVEL_DISPLAY", "window"});
        return more;
    }
    // Real X input events, as a person at the keyboard would make them.
    void xdotool(const std::vector<std::string>& args) {
        static const std::string tool = harness::find_on_path("xdotool");
        if (tool.empty()) GTEST_SKIP() << "xdotool is not installed (scripts/deps installs it)";
        auto r = harness::run_program(tool, args, {{"DISPLAY", display()}});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // A demo from build/bin, running in the window.
    unsigned long start_demo(const std::string& name, harness::Environment more = {}) {
        child_ = harness::start_program(bin_dir + "/" + name, {}, env(std::move(more)), bin_dir);
        unsigned long w = x_->wait_for_window(name, 20);
        EXPECT_NE(w, 0u) << "no window titled " << name;
        return w;
    }
    // The starfield under a break on its flips back to page 0 (a start
    // address high byte of 00), at its first: frame 2, in the retrace at
    // scan line 490. Its window, 0 if none is held there.
    static constexpr const char* held_at = "starfield held at crtc.start_address_high=00, frame ";
    unsigned long start_starfield_held(harness::Environment more = {}) {
        more.push_back({"KORVEL_BREAK", "crtc.start_address_high=00"});
        child_ = harness::start_program(bin_dir + "/starfield", {}, env(std::move(more)), bin_dir);
        return x_->wait_for_window(std::string(held_at) + "2, line 490 (Alt+G goes on)", 20);
    }
    std::optional<test::Geometry> geometry(unsigned long w) { return x_->geometry(w); }
    bool has_size(unsigned long w, int width, int height) {
        auto g = x_->geometry(w);
        return g && g->w == width && g->h == height;
    }

    std::unique_ptr<harness::XServer> server_;
    std::unique_ptr<test::XClient> x_;
    harness::Started child_;
};

// --- starting -----------------------------------------------------------------

// Window starts one after another, each the only client of an X server that
// resets when its last client leaves: every one opens its window and shows
// its frames. A renderer probe whose connection closed just before the
// program's own was made used to have that connection dropped.
TEST(WindowStarts, FiftyInARowAllOpenTheirWindow) {
    std::string why;
    auto server = harness::XServer::start(1280, 1024, why, /*resets=*/true);
    if (!server) GTEST_SKIP() << "no X server for the window tests: " << why;
    int failures = 0;
    std::string first_failure;
    for (int i = 0; i < 50; ++i) {
        auto r = harness::run_program(
            bin_dir + "/starfield", {},
            {{"DISPLAY", server->display()}, {"KORVEL_DISPLAY", "window"}, {"KORVEL_FRAMES", "2"}},
            bin_dir);
        if (r.status == 0 && r.err.empty()) continue;
        if (failures++ == 0)
            first_failure = "start " + std::to_string(i) + ": status " + std::to_string(r.status) +
                            ": " + r.err;
    }
    EXPECT_EQ(failures, 0) << first_failure;
}

// --- the demos in the window -------------------------------------------------

class DemoInWindow : public WindowTest, public testing::WithParamInterface<const char*> {};

// Whether the window's picture, taken back to one pixel per emulated pixel,
// is the captured frame: every 3 x 3 block one colour, the frame's.
bool shows(const test::Picture& shot, const test::PngFile& frame, std::string& why) {
    if (shot.w != int(frame.width) * 3 || shot.h != int(frame.height) * 3) {
        why = "window " + std::to_string(shot.w) + "x" + std::to_string(shot.h);
        return false;
    }
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const auto& colour = frame.palette[frame.at(x, y)];
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx) {
                    const uint8_t* p = shot.at(int(x) * 3 + dx, int(y) * 3 + dy);
                    if (p[0] != colour[0] || p[1] != colour[1] || p[2] != colour[2]) {
                        why = "pixel " + std::to_string(x) + "," + std::to_string(y);
                        return false;
                    }
                }
        }
    return true;
}

TEST_P(DemoInWindow, ShowsTheCapturedFrameAndAKeyEndsIt) {
    const std::string name = GetParam();
    test::TempDir captures;
    unsigned long w = start_demo(name, {{"KORVEL_CAPTURE", captures.path()}});
    ASSERT_NE(w, 0u);
    EXPECT_TRUE(has_size(w, 960, 720)); // three times 240 lines fit the 1280 x 1024 screen
    ASSERT_TRUE(test::eventually(
        [&] { return std::filesystem::exists(captures.file("frame_000040.png")); }, 20));

    // Hold the program between two frames and look at the screen.
    kill(child_.pid, SIGSTOP);
    sleep_ms(100);
    auto shot = x_->screenshot(w);
    ASSERT_TRUE(shot);
    // The frame on the screen is among the last written (the last may be
    // half written, or written but not yet shown).
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(captures.path()))
        files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    bool matched = false;
    std::string why;
    for (size_t i = 0; i < 3 && i < files.size() && !matched; ++i) {
        test::PngFile frame = test::read_png(files[files.size() - 1 - i]);
        if (frame.ok) matched = shows(*shot, frame, why);
    }
    EXPECT_TRUE(matched) << "the window does not show any of the last frames: " << why;
    kill(child_.pid, SIGCONT);

    xdotool({"key", "space"});
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "the audit is clean";
}

INSTANTIATE_TEST_SUITE_P(Demos, DemoInWindow, testing::Values("starfield", "bulge"),
                         [](const testing::TestParamInfo<const char*>& i) {
                             return std::string(i.param);
                         });

// --- leaving -------------------------------------------------------------------

struct Request {
    const char* name;
    int signal;        // 0: the close button
    int forced_status; // when asked twice
};

void PrintTo(const Request& r, std::ostream* os) {
    *os << r.name;
}

class LeaveRequest : public WindowTest, public testing::WithParamInterface<Request> {
  protected:
    void ask(unsigned long w) {
        if (GetParam().signal)
            kill(child_.pid, GetParam().signal);
        else
            x_->request_close(w);
    }
};

TEST_P(LeaveRequest, PressesEscSoTheProgramLeavesByItsOwnPath) {
    unsigned long w = start_demo("starfield");
    ASSERT_NE(w, 0u);
    sleep_ms(300);
    ask(w);
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "the audit is clean";
    EXPECT_EQ(x_->find_window("starfield"), 0u);
}

// A program that never looks at the keyboard and waits for the retrace for
// ever.
void stubborn_program() {
    test::set_unchained_320x240();
    for (;;) test::wait_for_retrace();
}

// A program that waits for the retrace once, to show its first frame (the
// window opens with it), and never again: it reads the keyboard's port in a
// loop, as a DOS program polling the keyboard does, printing each key it
// sees pressed, and leaves on Esc. Its window's events (a key, the close
// button) reach it through those reads alone. It gives up after ten
// seconds, so that a window that never takes them fails instead of hanging.
void polling_program() {
    test::set_unchained_320x240();
    test::wait_for_retrace();
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    uint8_t last = 0;
    while (std::chrono::steady_clock::now() < give_up) {
        const uint8_t byte = test::machine().in8(test::port::keyboard_data);
        if (byte == last) continue;
        last = byte;
        if (byte & 0x80) continue; // a release
        std::printf("%02X\n", byte);
        std::fflush(stdout);
        if (byte == 0x01) {
            test::set_bios_mode(0x03);
            std::exit(0);
        }
    }
    std::printf("gave up\n");
    test::set_bios_mode(0x03);
    std::exit(7);
}

TEST_F(WindowTest, AProgramThatNeverWaitsForTheRetraceStillGetsItsKeysAndTheCloseButton) {
    child_ = harness::start_in_child(polling_program, env());
    unsigned long w = x_->wait_for_window("pc_front_ends_window_tests", 20);
    ASSERT_NE(w, 0u);
    sleep_ms(300);
    xdotool({"key", "--window", std::to_string(w), "a"});
    sleep_ms(300);
    x_->request_close(w);
    auto r = harness::finish(child_, 15);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1E\n01\n") << "the key, then the Esc the close button presses";
    EXPECT_EQ(r.err, "");
}

TEST_P(LeaveRequest, ASecondWithinTwoSecondsEndsTheProcessWithTheAudit) {
    child_ = harness::start_in_child(stubborn_program, env());
    unsigned long w = x_->wait_for_window("pc_front_ends_window_tests", 20);
    ASSERT_NE(w, 0u);
    ask(w);
    sleep_ms(500);
    EXPECT_TRUE(harness::running(child_)) << "one request only presses Esc";
    ask(w);
    bool timed_out = false;
    auto r = harness::finish(child_, 5, &timed_out);
    EXPECT_FALSE(timed_out);
    EXPECT_EQ(r.status, GetParam().forced_status) << r.err;
    EXPECT_NE(r.err.find("korvel machine: the screen was left in video mode"), std::string::npos)
        << r.err;
}

TEST_P(LeaveRequest, RequestsMoreThanTwoSecondsApartAreEachAFirst) {
    child_ = harness::start_in_child(stubborn_program, env());
    unsigned long w = x_->wait_for_window("pc_front_ends_window_tests", 20);
    ASSERT_NE(w, 0u);
    ask(w);
    sleep_ms(2300);
    ask(w);
    sleep_ms(300);
    EXPECT_TRUE(harness::running(child_));
    ask(w);
    auto r = harness::finish(child_, 5);
    EXPECT_EQ(r.status, GetParam().forced_status) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Ways, LeaveRequest,
                         testing::Values(Request{"CloseButton", 0, 3},
                                         Request{"Sigint", SIGINT, 128 + SIGINT},
                                         Request{"Sigterm", SIGTERM, 128 + SIGTERM}),
                         [](const testing::TestParamInfo<Request>& i) {
                             return std::string(i.param.name);
                         });

// --- Alt+Enter -------------------------------------------------------------------

// --- recording a live session and replaying it --------------------------------

std::vector<std::string> file_names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// `program` run headless on `recording` with the clock its header names,
// capturing into `replay`: every frame is the frame of the same number
// captured live, pixel for pixel and colour for colour.
void expect_the_replay_to_be_the_live_run(const std::string& program, const std::string& recording,
                                          const test::TempDir& live, const test::TempDir& replay) {
    const std::string text = test::read_text(recording);
    const std::string header = "# KORVEL_CLOCK=";
    ASSERT_EQ(text.rfind(header, 0), 0u) << text;
    auto played = harness::run_program(bin_dir + "/" + program, {},
                                       {{"KORVEL_DISPLAY", "headless"},
                                        {"KORVEL_CLOCK", text.substr(header.size(), 11)},
                                        {"KORVEL_INPUT", "@" + recording},
                                        {"KORVEL_CAPTURE", replay.path()}},
                                       bin_dir);
    ASSERT_EQ(played.status, 0) << played.err;
    const std::vector<std::string> names = file_names(live.path());
    ASSERT_EQ(file_names(replay.path()), names) << text;
    for (const std::string& name : names) {
        test::PngFile a = test::read_png(live.file(name)), b = test::read_png(replay.file(name));
        ASSERT_TRUE(a.ok && b.ok) << name;
        ASSERT_TRUE(a.pixels == b.pixels && a.palette == b.palette) << name << "\n" << text;
    }
}

// A person's keys and pointer in the window, recorded, then given to a
// headless run of the same program with the recording's clock: every frame
// of the replay is the live frame of the same number.
TEST_F(WindowTest, ARecordedSessionReplaysHeadlessFrameForFrame) {
    test::TempDir live, replay, files;
    const std::string recording = files.file("session.txt");
    // The pointer rests outside the window, so that its entering is no motion.
    x_->warp_pointer(5, 5);
    unsigned long w =
        start_demo("bulge", {{"KORVEL_CAPTURE", live.path()}, {"KORVEL_RECORD_INPUT", recording}});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(test::eventually(
        [&] { return std::filesystem::exists(live.file("frame_000040.png")); }, 20));
    // One burst, so that all of it comes before the program has left.
    xdotool({"mousemove", "--window", std::to_string(w), "300", "300", "mousemove_relative", "--",
             "7", "-5", "keydown", "shift", "keyup", "shift"});
    auto r = harness::finish(child_, 10);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string text = test::read_text(recording);
    // The motion comes first and ends the demo; Shift is in the recording
    // when it reached the program in the same frame, which a busy machine
    // does not promise.
    EXPECT_NE(text.find(":mouse "), std::string::npos) << "the pointer moved\n" << text;
    expect_the_replay_to_be_the_live_run("bulge", recording, live, replay);
}

// The frame the title says the window is paused at, or 0.
int paused_at(const std::string& title) {
    const std::string words = "paused at frame ";
    size_t at = title.find(words);
    return at == std::string::npos ? 0 : std::atoi(title.c_str() + at + words.size());
}

// The pause holds the program at a frame start (no frame comes while it
// holds), a step lets exactly one frame by, the pace changes live, and the
// session, keys given while paused among them, replays headless frame for
// frame. The test cards change at each key, so a key given at another
// frame shows.
TEST_F(WindowTest, PauseStepsAndPacesKeepTheRecordedSessionExact) {
    test::TempDir live, replay, files;
    const std::string recording = files.file("session.txt");
    child_ = harness::start_program(
        bin_dir + "/modes", {},
        env({{"KORVEL_CAPTURE", live.path()}, {"KORVEL_RECORD_INPUT", recording}}), bin_dir);
    unsigned long w = x_->wait_for_window("modes", 20);
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(test::eventually(
        [&] { return std::filesystem::exists(live.file("frame_000030.png")); }, 20));
    EXPECT_NE(x_->title(w).find("320x200 70.1 Hz"), std::string::npos) << x_->title(w);

    xdotool({"key", "alt+Pause"});
    int held = 0;
    ASSERT_TRUE(test::eventually([&] { return (held = paused_at(x_->title(w))) > 0; }, 5))
        << x_->title(w);
    const size_t frames = file_names(live.path()).size();
    sleep_ms(500);
    EXPECT_EQ(file_names(live.path()).size(), frames) << "a frame came while paused";
    EXPECT_EQ(int(frames), held) << "the picture on show is the last frame";
    // A key while held, given at the next frame.
    xdotool({"key", "space"});
    for (int step = 1; step <= 3; ++step) {
        xdotool({"key", "alt+period"});
        ASSERT_TRUE(test::eventually([&] { return paused_at(x_->title(w)) == held + step; }, 5))
            << "step " << step << ": " << x_->title(w);
        EXPECT_EQ(int(file_names(live.path()).size()), held + step) << "step " << step;
    }
    xdotool({"key", "alt+minus"});
    ASSERT_TRUE(test::eventually(
        [&] { return x_->title(w).find("\xC2\xBD\xC3\x97") != std::string::npos; }, 5))
        << x_->title(w);
    xdotool({"key", "alt+Pause"});
    sleep_ms(300);
    xdotool({"key", "space", "alt+equal", "alt+equal"});
    sleep_ms(300);
    xdotool({"key", "space", "alt+equal"});
    ASSERT_TRUE(test::eventually(
        [&] { return x_->title(w).find("as fast as it goes") != std::string::npos; }, 5));
    sleep_ms(100);
    xdotool({"key", "alt+minus", "alt+minus", "space"});
    sleep_ms(300);
    EXPECT_TRUE(harness::running(child_)) << "a chord reached the program";
    xdotool({"key", "Escape"});
    auto r = harness::finish(child_, 20);
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string text = test::read_text(recording);
    EXPECT_NE(text.find(std::to_string(held + 1) + ":key 39"), std::string::npos)
        << "the space pressed while paused comes at the next frame\n"
        << text;
    expect_the_replay_to_be_the_live_run("modes", recording, live, replay);
}

// The title names the pause and the pace as a person reads them, each
// after a comma only when something stands before it.
TEST_F(WindowTest, TheTitleSaysThePauseAndThePaceWordForWord) {
    child_ = harness::start_program(bin_dir + "/modes", {}, env(), bin_dir);
    unsigned long w = x_->wait_for_window("modes", 20);
    ASSERT_NE(w, 0u);
    const std::string dash = "\xE2\x80\x94", mode = "modes " + dash + " 320x200 70.1 Hz";
    ASSERT_TRUE(test::eventually([&] { return x_->title(w).find(" Hz") != std::string::npos; }, 20))
        << x_->title(w);
    struct Step {
        const char* keys;
        std::string title; // "@" for the frame it is paused at
    };
    const Step steps[] = {
        {"alt+equal", mode + ", 2\xC3\x97 " + dash + " Alt+/ keys"},
        {"alt+Pause", mode + ", paused at frame @, 2\xC3\x97 " + dash + " Alt+/ keys"},
        {"alt+minus", mode + ", paused at frame @ " + dash + " Alt+/ keys"},
        {"alt+minus", mode + ", paused at frame @, \xC2\xBD\xC3\x97 " + dash + " Alt+/ keys"},
        {"alt+Pause", mode + ", \xC2\xBD\xC3\x97 " + dash + " Alt+/ keys"},
        {"alt+equal", mode + " " + dash + " Alt+/ keys"},
    };
    for (const Step& s : steps) {
        xdotool({"key", s.keys});
        std::string title;
        const bool seen = test::eventually(
            [&] {
                title = x_->title(w);
                std::string wanted = s.title;
                const int at = paused_at(title);
                if (size_t p = wanted.find('@'); p != std::string::npos)
                    wanted.replace(p, 1, std::to_string(at));
                return title == wanted;
            },
            5);
        EXPECT_TRUE(seen) << "after " << s.keys << ": \"" << title << "\"\nwanted \"" << s.title
                          << "\"";
    }
    xdotool({"key", "Escape"});
    auto r = harness::finish(child_, 20);
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(WindowTest, AltEnterTogglesFullscreenAndALoneAltStillArrives) {
    // There is no window manager on this server: the test answers the
    // requests to go fullscreen and back as one would.
    x_->watch_wm_requests();
    unsigned long w = start_demo("starfield");
    ASSERT_NE(w, 0u);
    auto before = geometry(w);
    ASSERT_TRUE(before);
    sleep_ms(300);
    xdotool({"key", "alt+Return"});
    EXPECT_EQ(x_->fullscreen_request(w, 5), true);
    x_->move_resize(w, 0, 0, 1280, 1024);
    sleep_ms(500);
    EXPECT_TRUE(harness::running(child_)) << "the demo ends at any key it sees";
    xdotool({"key", "alt+Return"});
    EXPECT_EQ(x_->fullscreen_request(w, 5), false);
    x_->move_resize(w, before->x, before->y, before->w, before->h);
    sleep_ms(500);
    EXPECT_TRUE(harness::running(child_));
    // A lone Alt reaches the program once no Enter has come.
    xdotool({"key", "alt"});
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// Mode 6's 480 rows in the window of mode 0 would be shown once each and
// smoothed: the window grows to show them twice, unless its size is the
// user's.
TEST_F(WindowTest, AModeOfManyRowsGrowsTheWindowToAWholeFactorUnlessTheUserResizedIt) {
    for (bool resized : {false, true}) {
        SCOPED_TRACE(resized ? "resized by the user" : "as it opened");
        child_ = harness::start_program(bin_dir + "/modes", {}, env(), bin_dir);
        unsigned long w = x_->wait_for_window("modes", 20);
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(test::eventually([&] { return has_size(w, 960, 720); }, 5));
        if (resized) {
            x_->resize(w, 800, 600);
            ASSERT_TRUE(test::eventually([&] { return has_size(w, 800, 600); }, 5));
        }
        for (int mode = 1; mode <= 6; ++mode) {
            xdotool({"key", "space"});
            sleep_ms(150);
        }
        ASSERT_TRUE(test::eventually(
            [&] { return x_->title(w).find(" 360x480 ") != std::string::npos; }, 5))
            << x_->title(w);
        if (resized) {
            sleep_ms(500);
            EXPECT_TRUE(has_size(w, 800, 600));
        } else {
            EXPECT_TRUE(test::eventually([&] { return has_size(w, 1280, 960); }, 5));
        }
        xdotool({"key", "Escape"});
        auto r = harness::finish(child_, 10);
        EXPECT_EQ(r.status, 0) << r.err;
    }
}

// --- screenshots and recordings ----------------------------------------------------

std::vector<std::string> files_in(const std::string& dir, const std::string& ending) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.size() >= ending.size() &&
            name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The captured frame of a shot, by the frame number in its name.
test::PngFile captured_frame_of(const std::string& captures, const std::string& shot) {
    size_t at = shot.find("-frame");
    EXPECT_NE(at, std::string::npos) << shot;
    if (at == std::string::npos) return {};
    return test::read_png(captures + "/frame_" + shot.substr(at + 6, 6) + ".png");
}

TEST_F(WindowTest, ScreenshotChordsWriteTheFrameOnShowAndNeverReachTheProgram) {
    test::TempDir shots, captures;
    unsigned long w = start_demo(
        "starfield", {{"KORVEL_SHOTS", shots.path()}, {"KORVEL_CAPTURE", captures.path()}});
    ASSERT_NE(w, 0u);
    sleep_ms(300);
    xdotool({"key", "alt+F12"});
    xdotool({"key", "alt+F11"});
    ASSERT_TRUE(test::eventually([&] { return files_in(shots.path(), ".png").size() == 2; }, 5));
    xdotool({"key", "alt+F9"});
    sleep_ms(1000);
    xdotool({"key", "alt+F9"});
    ASSERT_TRUE(test::eventually([&] { return files_in(shots.path(), ".gif").size() == 1; }, 5));
    sleep_ms(300);
    EXPECT_TRUE(harness::running(child_)) << "the demo ends at any key it sees";
    xdotool({"key", "Escape"});
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;

    std::vector<std::string> pngs = files_in(shots.path(), ".png");
    ASSERT_EQ(pngs.size(), 2u);
    // The frame as the adapter sent it...
    const std::string& plain = pngs[0].find("-960x720") == std::string::npos ? pngs[0] : pngs[1];
    const std::string& shaped = &plain == &pngs[0] ? pngs[1] : pngs[0];
    EXPECT_EQ(plain.rfind("starfield-", 0), 0u) << plain;
    test::PngFile shot = test::read_png(shots.file(plain));
    test::PngFile frame = captured_frame_of(captures.path(), plain);
    ASSERT_TRUE(shot.ok && frame.ok) << plain;
    EXPECT_EQ(shot.colour_type, 3);
    EXPECT_EQ(shot.pixels, frame.pixels);
    EXPECT_EQ(shot.palette, frame.palette);
    EXPECT_EQ(std::make_pair(shot.phys_x, shot.phys_y), std::make_pair(frame.phys_x, frame.phys_y));
    // ...and in the window's 4:3 shape, three times across and down.
    test::PngFile big = test::read_png(shots.file(shaped));
    test::PngFile big_frame = captured_frame_of(captures.path(), shaped);
    ASSERT_TRUE(big.ok && big_frame.ok) << shaped;
    ASSERT_EQ(big.width, 960u);
    ASSERT_EQ(big.height, 720u);
    EXPECT_EQ(big.palette, big_frame.palette);
    EXPECT_EQ(big.phys_x, big.phys_y);
    for (uint32_t y = 0; y < 720; ++y)
        for (uint32_t x = 0; x < 960; ++x)
            ASSERT_EQ(big.at(x, y), big_frame.at(x / 3, y / 3)) << x << ", " << y;

    // The recording: captured frames, in order.
    std::vector<std::string> gifs = files_in(shots.path(), ".gif");
    ASSERT_EQ(gifs.size(), 1u);
    test::GifFile gif = test::read_gif(shots.file(gifs[0]));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_GT(gif.frames.size(), 10u);
    size_t at = gifs[0].find("-frame");
    ASSERT_NE(at, std::string::npos);
    int n = std::stoi(gifs[0].substr(at + 6, 6));
    for (size_t i = 0; i < gif.frames.size(); ++i) {
        bool found = false;
        for (int tries = 0; tries < 8 && !found; ++tries, ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%06d.png", n);
            test::PngFile f = test::read_png(captures.path() + name);
            found = f.ok && f.pixels == gif.frames[i].pixels && f.palette == gif.frames[i].palette;
        }
        ASSERT_TRUE(found) << "GIF frame " << i << " is no captured frame";
    }
    EXPECT_NE(r.err.find("korvel: recording to " + shots.path() + "/starfield-"), std::string::npos)
        << r.err;
}

// A picture that stands (the test card) is shot by the frame on show when
// the chord comes, not the one at which it last changed; two shots of one
// frame are both kept; and what a shot says of itself makes it again
// headless.
TEST_F(WindowTest, AShotIsNamedByTheFrameOnShowKeptBesideAnotherAndMadeAgainHeadless) {
    test::TempDir shots, captures;
    child_ = harness::start_program(
        bin_dir + "/modes", {"1"},
        env({{"KORVEL_SHOTS", shots.path()}, {"KORVEL_CAPTURE", captures.path()}}), bin_dir);
    ASSERT_NE(x_->wait_for_window("modes", 20), 0u);
    ASSERT_TRUE(test::eventually(
        [&] { return std::filesystem::exists(captures.file("frame_000060.png")); }, 20));
    // Held still, so that the window takes both chords at one frame.
    kill(child_.pid, SIGSTOP);
    xdotool({"key", "alt+F12", "alt+F12"});
    sleep_ms(200);
    kill(child_.pid, SIGCONT);
    ASSERT_TRUE(test::eventually([&] { return files_in(shots.path(), ".png").size() == 2; }, 5));
    unsigned long w = x_->find_window("modes");
    EXPECT_TRUE(test::eventually(
        [&] { return x_->title(w).find(", saved modes-") != std::string::npos; }, 5))
        << x_->title(w);
    xdotool({"key", "Escape"});
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;

    std::vector<std::string> pngs = files_in(shots.path(), ".png");
    ASSERT_EQ(pngs.size(), 2u);
    for (const std::string& name : pngs) {
        SCOPED_TRACE(name);
        size_t at = name.find("-frame");
        ASSERT_NE(at, std::string::npos);
        const int frame = std::stoi(name.substr(at + 6, 6));
        EXPECT_GE(frame, 60) << "named by the frame the picture last changed at";
        test::PngFile shot = test::read_png(shots.file(name));
        ASSERT_TRUE(shot.ok) << shot.error;
        EXPECT_EQ(shot.text["program"], "modes");
        EXPECT_EQ(shot.text["frame"], std::to_string(frame));
        EXPECT_EQ(shot.text["mode"].rfind("320x240 at 59.7", 0), 0u) << shot.text["mode"];

        // The settings, as written, run headless: the same picture.
        std::istringstream words(shot.text["settings"]);
        test::TempDir again;
        harness::Environment headless;
        for (std::string word; words >> word && word.find('=') != std::string::npos;) {
            std::string key = word.substr(0, word.find('=')), value = word.substr(key.size() + 1);
            headless.push_back({key, value == "DIR" ? again.path() : value});
        }
        ASSERT_EQ(headless.size(), 5u) << shot.text["settings"];
        auto rerun = harness::run_program(bin_dir + "/modes", {"1"}, headless, bin_dir);
        EXPECT_EQ(rerun.status, 0) << rerun.err;
        char again_name[32];
        std::snprintf(again_name, sizeof again_name, "frame_%06d.png", frame);
        test::PngFile made = test::read_png(again.file(again_name));
        ASSERT_TRUE(made.ok) << made.error;
        EXPECT_EQ(made.pixels, shot.pixels);
        EXPECT_EQ(made.palette, shot.palette);
    }
    EXPECT_NE(pngs[0], pngs[1]);
}

// A chord with nothing to do at the moment is still the window's: Alt+G
// with no break held, Alt+. while running. The card ends at the first key
// that reaches it.
TEST_F(WindowTest, AChordWithNothingToDoNeverReachesTheProgram) {
    child_ = harness::start_program(bin_dir + "/modes", {"1"}, env(), bin_dir);
    ASSERT_NE(x_->wait_for_window("modes", 20), 0u);
    for (const char* chord : {"alt+g", "alt+period"}) {
        xdotool({"key", chord});
        sleep_ms(400);
        EXPECT_TRUE(harness::running(child_)) << chord << " reached the program";
        if (!harness::running(child_)) return;
    }
    xdotool({"key", "Escape"});
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;
}

// The help chord lists the window's keys on stderr and never reaches the
// program (the card would end at a key press), nor does the key that hides
// the list on the picture; at a terminal, the window's start names the
// chord in one line.
TEST_F(WindowTest, TheHelpChordIsNamedAtATerminalAndListsTheKeys) {
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (const auto& [key, value] : env()) setenv(key.c_str(), value.c_str(), 1);
        if (chdir(bin_dir.c_str()) != 0) _exit(127);
        execl((bin_dir + "/modes").c_str(), "modes", "1", static_cast<char*>(nullptr));
        _exit(127);
    }
    child_.pid = pid;
    ASSERT_NE(x_->wait_for_window("modes", 20), 0u);
    xdotool({"key", "alt+slash"});
    sleep_ms(500);
    EXPECT_TRUE(harness::running(child_)) << "the chord reached the program";
    // The next key hides the list on the picture, and goes no further.
    xdotool({"key", "space"});
    sleep_ms(500);
    EXPECT_TRUE(harness::running(child_)) << "the key that hid the list reached the program";
    xdotool({"key", "Escape"});
    std::string said;
    char buffer[4096];
    // Until the program's end closes the terminal (a child of its own that
    // kept it open is not waited for).
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            if (!harness::running(child_)) break;
            continue;
        }
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;
        said.append(buffer, size_t(got));
    }
    close(terminal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    child_.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    const std::string hint = "korvel: Alt+/ lists the window's keys\r\n";
    EXPECT_EQ(said.rfind(hint, 0), 0u) << said;
    EXPECT_EQ(said.find(hint, 1), std::string::npos) << said;
    // Every chord the window takes, the inspector's too, each with what it
    // does in one column.
    size_t column = 0;
    for (const char* key : {"Alt+Enter", "Alt+/", "Alt+Pause", "Alt+.", "Alt+-", "Alt+=", "Alt+F12",
                            "Alt+F11", "Alt+F9", "Alt+I", "Alt+G"}) {
        const size_t at = said.find(std::string("\r\n  ") + key + " ");
        ASSERT_NE(at, std::string::npos) << key << said;
        const size_t does = said.find_first_not_of(' ', at + 4 + std::strlen(key)) - at;
        if (column == 0) column = does;
        EXPECT_EQ(does, column) << key << said;
    }
}

// The ink and box colours of the list on the picture: white text on a
// dark blue box (6-bit 63 and 16, as the window shows them).
bool is_ink(const uint8_t* p) {
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
}
bool is_box(const uint8_t* p) {
    return p[0] == 0 && p[1] == 0 && p[2] == 65;
}

// What the list looks like in a screenshot: the ink in its box (the
// bounding rectangle of the box's colour, which the card shows only in its
// middle, under the box), and whether the window's middle row, across the
// box, is nothing but ink and box: the text drawn at the window's own
// pixels, not scaled from the frame's (which would blend the two at every
// glyph's edge).
struct ListOnPicture {
    size_t ink = 0;
    bool crisp = true;
};

ListOnPicture list_on(const test::Picture& p) {
    int left = p.w, right = -1, top = p.h, bottom = -1;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (is_box(p.at(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ListOnPicture seen;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (is_ink(p.at(x, y))) ++seen.ink;
    for (int x = p.w / 4; x < p.w * 3 / 4; ++x)
        if (!is_ink(p.at(x, p.h / 2)) && !is_box(p.at(x, p.h / 2))) seen.crisp = false;
    return seen;
}

// Alt+/ shows the keys on the picture as well: at every window size in the
// largest whole size of the font that fits (twice as large, four times the
// ink, in a window twice as large), crisp at sizes that are no whole
// multiple of the frame's (1.75 and 3.5 times 320 x 240); the next key hides
// it, leaving the picture as it was, and that key does not reach the
// program.
TEST_F(WindowTest, TheHelpChordShowsTheKeysOnThePictureUntilTheNextKey) {
    child_ = harness::start_program(bin_dir + "/modes", {"1"}, env(), bin_dir);
    unsigned long w = x_->wait_for_window("modes", 20);
    ASSERT_NE(w, 0u);
    // The card alone at both sizes, drawn whole and standing.
    auto card_at = [&](int width, int height) {
        x_->move_resize(w, 0, 0, width, height); // all of it on the screen
        std::optional<test::Picture> card;
        EXPECT_TRUE(test::eventually(
            [&] {
                auto p = x_->screenshot(w);
                if (!p || p->w != width || p->h != height || !card || p->rgb != card->rgb) {
                    card = p;
                    sleep_ms(200);
                    return false;
                }
                return true;
            },
            10))
            << "no card standing at " << width << " x " << height;
        return card ? *card : test::Picture{};
    };
    const test::Picture card = card_at(560, 420);
    EXPECT_FALSE(list_on(card).crisp) << "the card alone looks like the list";

    xdotool({"key", "alt+slash"});
    ListOnPicture small;
    EXPECT_TRUE(test::eventually(
        [&] {
            auto p = x_->screenshot(w);
            if (!p || p->rgb == card.rgb) return false;
            small = list_on(*p);
            return small.crisp && small.ink > 0;
        },
        5))
        << small.ink << " ink pixels at 560 x 420";
    x_->move_resize(w, 0, 0, 1120, 840);
    ListOnPicture large;
    EXPECT_TRUE(test::eventually(
        [&] {
            auto p = x_->screenshot(w);
            if (!p) return false;
            large = list_on(*p);
            return large.crisp && large.ink > 3 * small.ink;
        },
        5))
        << large.ink << " ink pixels at 1120 x 840, " << small.ink << " at 560 x 420";
    EXPECT_EQ(large.ink, 4 * small.ink) << "the font twice as large";
    x_->move_resize(w, 0, 0, 560, 420);
    EXPECT_TRUE(test::eventually(
        [&] {
            auto p = x_->screenshot(w);
            return p && list_on(*p).ink == small.ink;
        },
        5))
        << "the list at 560 x 420 again";

    xdotool({"key", "space"});
    EXPECT_TRUE(test::eventually(
        [&] {
            auto p = x_->screenshot(w);
            return p && p->rgb == card.rgb;
        },
        5))
        << "the picture is not the card again";
    sleep_ms(300);
    EXPECT_TRUE(harness::running(child_)) << "the key that hid the list reached the program";
    xdotool({"key", "Escape"});
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;
}

// With KORVEL_RECORD_FORMAT, the chord records a video: every frame the
// window showed from one chord to the next, none left out.
TEST_F(WindowTest, TheRecordingChordMakesTheVideoTheSettingNamesWithEveryFrame) {
    test::TempDir shots, captures;
    unsigned long w = start_demo("starfield", {{"KORVEL_SHOTS", shots.path()},
                                               {"KORVEL_CAPTURE", captures.path()},
                                               {"KORVEL_RECORD_FORMAT", "mkv"}});
    ASSERT_NE(w, 0u);
    sleep_ms(300);
    xdotool({"key", "alt+F9"});
    sleep_ms(1000);
    xdotool({"key", "alt+F9"});
    ASSERT_TRUE(test::eventually([&] { return files_in(shots.path(), ".mkv").size() == 1; }, 10));
    xdotool({"key", "Escape"});
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;

    std::vector<std::string> videos = files_in(shots.path(), ".mkv");
    ASSERT_EQ(videos.size(), 1u);
    test::VideoFile video = test::read_video(shots.file(videos[0]));
    ASSERT_TRUE(video.ok) << video.error;
    EXPECT_EQ(video.codec, "ffv1");
    ASSERT_GT(video.frames.size(), 30u);
    auto rgb_of = [](const test::PngFile& png) {
        std::vector<uint8_t> rgb;
        for (uint8_t i : png.pixels)
            rgb.insert(rgb.end(), png.palette[i].begin(), png.palette[i].end());
        return rgb;
    };
    auto captured = [&](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06d.png", n);
        return test::read_png(captures.path() + name);
    };
    size_t at = videos[0].find("-frame");
    ASSERT_NE(at, std::string::npos);
    int n = std::stoi(videos[0].substr(at + 6, 6));
    int tries = 0;
    while (tries++ < 8 && rgb_of(captured(n)) != video.frames[0].rgb) ++n;
    ASSERT_LE(tries, 8) << "the first video frame is no captured frame";
    for (size_t i = 0; i < video.frames.size(); ++i)
        ASSERT_TRUE(rgb_of(captured(n + int(i))) == video.frames[i].rgb)
            << "video frame " << i << " is not frame " << n + int(i);
    EXPECT_NE(r.err.find("korvel: recorded " + shots.file(videos[0]) + " (" +
                         std::to_string(video.frames.size()) + " frames, "),
              std::string::npos)
        << r.err;
}

// The folder is checked at start; one taken away during the run fails the
// shot alone.
TEST_F(WindowTest, AShotThatCannotBeWrittenIsOneLineAndTheProgramGoesOn) {
    test::TempDir parent;
    const std::string shots = parent.file("shots");
    ASSERT_TRUE(std::filesystem::create_directory(shots));
    unsigned long w = start_demo("starfield", {{"KORVEL_SHOTS", shots}});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(std::filesystem::remove(shots));
    sleep_ms(300);
    xdotool({"key", "alt+F12"});
    sleep_ms(500);
    EXPECT_TRUE(harness::running(child_));
    xdotool({"key", "Escape"});
    auto r = harness::finish(child_, 10);
    // The program left cleanly, but the shot asked for is not there.
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err.rfind("korvel: no screenshot: cannot create " + shots + "/starfield-", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find(".png: No such file or directory\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// --- losing the display ---------------------------------------------------------

// The X connection closed under a running program, by the server killing the
// window's client or by the server going away: the run ends within a bound,
// with one line and its own status, and the recording it was making stays a
// whole GIF. The X library's own way out would run SDL's teardown on the dead
// connection, which waited there for ever at a whole core.
enum class Loss { window_killed, server_gone };

class LostDisplay : public WindowTest, public testing::WithParamInterface<Loss> {};

TEST_P(LostDisplay, EndsTheRunInOneLineAndTheRecordingStaysWhole) {
    test::TempDir dir;
    const std::string gif = dir.file("run.gif");
    unsigned long w = start_demo("starfield", {{"KORVEL_RECORD", gif}});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(gif); }, 20));
    sleep_ms(300);
    const std::string shown = display();
    if (GetParam() == Loss::window_killed) {
        xdotool({"windowkill", std::to_string(w)});
    } else {
        // The test's own connection first: the X library would end the test.
        x_.reset();
        server_.reset();
    }
    bool hung = false;
    auto r = harness::finish(child_, 30, &hung);
    ASSERT_FALSE(hung) << "the program did not end once its display was lost";
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_EQ(r.err,
              "korvel: the connection to the display " + shown + " was lost; the run ends here\n");
    test::GifFile recorded = test::read_gif(gif);
    ASSERT_TRUE(recorded.ok) << recorded.error;
    EXPECT_GT(recorded.frames.size(), 1u);
    EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"run.gif"});
}

INSTANTIATE_TEST_SUITE_P(Ways, LostDisplay, testing::Values(Loss::window_killed, Loss::server_gone),
                         [](const testing::TestParamInfo<Loss>& i) {
                             return std::string(i.param == Loss::window_killed ? "WindowKilled"
                                                                               : "ServerGone");
                         });

// --- a program under the leak checker ---------------------------------------------

// Someone's program built with -fsanitize=address to find its own leaks: the
// memory D-Bus and the X library keep for the life of the process, which SDL
// starts with its video, must not be reported at its exit and turn its status
// into a failure, whether the window opened or there was no server to open
// it on. No suppressions come from the environment: the program has only
// what the library gives it.
struct LeakRun {
    const char* name;
    bool server; // DISPLAY names the test's server, or one that is not there
    int status;
    std::string err; // "{}" stands for the display's name
};

void PrintTo(const LeakRun& c, std::ostream* os) {
    *os << c.name;
}

class LeakChecked : public WindowTest, public testing::WithParamInterface<LeakRun> {};

TEST_P(LeakChecked, AProgramThatFreesItsOwnIsToldOfNoLeak) {
    const LeakRun& c = GetParam();
    const std::string shown = c.server ? display() : ":64999";
    auto r = harness::run_program(LEAK_CHECKED_PROGRAM, {},
                                  {{"DISPLAY", shown},
                                   {"KORVEL_DISPLAY", "window"},
                                   {"ASAN_OPTIONS", "detect_leaks=1"},
                                   {"LSAN_OPTIONS", ""}},
                                  bin_dir);
    std::string err = c.err;
    if (size_t at = err.find("{}"); at != std::string::npos) err.replace(at, 2, shown);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, err);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, LeakChecked,
    testing::Values(LeakRun{"InAWindow", true, 0, ""},
                    LeakRun{"WithoutAServer", false, 2,
                            "korvel: KORVEL_DISPLAY=window, but no window can be opened: "
                            "DISPLAY={}: x11 not available\n"}),
    [](const testing::TestParamInfo<LeakRun>& i) { return std::string(i.param.name); });

// --- the window's life and size ---------------------------------------------------

struct Sizing {
    const char* name;
    harness::Environment settings;
    std::string shown;
};

void PrintTo(const Sizing& s, std::ostream* os) {
    *os << s.name;
}

class WindowSize : public WindowTest, public testing::WithParamInterface<Sizing> {};

TEST_P(WindowSize, OpensOnAGraphicsModeAndClosesOnTextMode) {
    auto r = harness::run_in_child(
        [&] {
            test::XClient x(display());
            x.watch_wm_requests();
            test::machine();
            std::printf("before: %s\n",
                        x.find_window("pc_front_ends_window_tests") ? "window" : "none");
            test::set_unchained_320x240();
            for (int i = 0; i < 3; ++i) test::wait_for_retrace();
            unsigned long w = x.wait_for_window("pc_front_ends_window_tests", 5);
            auto g = x.geometry(w);
            std::printf("graphics: %dx%d%s\n", g ? g->w : 0, g ? g->h : 0,
                        x.fullscreen_request(w, 1) == true ? " fullscreen" : "");
            test::set_bios_mode(0x03);
            bool gone = test::eventually(
                [&] { return x.find_window("pc_front_ends_window_tests") == 0; }, 5);
            std::printf("text: %s\n", gone ? "none" : "window");
        },
        env(GetParam().settings));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "before: none\ngraphics: " + GetParam().shown + "\ntext: none\n");
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, WindowSize,
    testing::Values(Sizing{"Default", {}, "960x720"},
                    Sizing{"Scale1", {{"KORVEL_SCALE", "1"}}, "320x240"},
                    Sizing{"Scale2", {{"KORVEL_SCALE", "2"}}, "640x480"},
                    // Made fullscreen by the window manager, if any; the
                    // windowed size stays the default.
                    Sizing{"Fullscreen", {{"KORVEL_FULLSCREEN", "1"}}, "960x720 fullscreen"}),
    [](const testing::TestParamInfo<Sizing>& i) { return std::string(i.param.name); });

// The window opens while the program makes its first frame, before that
// frame's size is known, at the size of a picture of up to 240 rows: a
// first picture of more rows has its window at its own size all the same.
TEST_F(WindowTest, TheFirstPictureGivesTheWindowItsSizeWhateverItsRows) {
    struct Case {
        int mode; // in the platform's table of tweaked modes
        const char* scale;
        const char* shown;
    };
    const Case cases[] = {
        {0, "1", "320x240"}, // 320 x 200
        {1, "1", "320x240"}, // 320 x 240
        {6, "1", "640x480"}, // 360 x 480
        {6, "", "1280x960"}, // twice its 480 rows, the most the 1280 x 1024 screen takes
    };
    for (const Case& c : cases) {
        harness::Environment settings;
        if (*c.scale) settings.push_back({"KORVEL_SCALE", c.scale});
        auto r = harness::run_in_child(
            [&] {
                test::XClient x(display());
                test::set_tweaked_mode(c.mode);
                for (int i = 0; i < 3; ++i) test::wait_for_retrace();
                unsigned long w = x.wait_for_window("pc_front_ends_window_tests", 5);
                auto g = x.geometry(w);
                std::printf("%dx%d\n", g ? g->w : 0, g ? g->h : 0);
                test::set_bios_mode(0x03);
            },
            env(settings));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(c.shown) + "\n") << "mode " << c.mode;
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(WindowTest, AResizedWindowLetterboxesThePicture) {
    auto r = harness::run_in_child(
        [&] {
            test::XClient x(display());
            test::set_unchained_320x240();
            test::set_dac_entry(15, 63, 63, 63);
            for (uint32_t y = 0; y < 240; ++y)
                for (uint32_t x = 0; x < 320; ++x) test::put_unchained_pixel(0, x, y, 15);
            test::wait_for_retrace();
            unsigned long w = x.wait_for_window("pc_front_ends_window_tests", 5);
            x.resize(w, 1000, 600);
            for (int i = 0; i < 10; ++i) test::wait_for_retrace();
            auto shot = x.screenshot(w);
            if (!shot) return;
            std::printf("%dx%d\n", shot->w, shot->h);
            // White where the picture is, black bars left and right.
            auto white = [&](int px, int py) { return shot->at(px, py)[0] == 255; };
            auto black = [&](int px, int py) {
                const uint8_t* p = shot->at(px, py);
                return p[0] == 0 && p[1] == 0 && p[2] == 0;
            };
            int picture = 0, bars = 0, other = 0;
            for (int py = 0; py < shot->h; ++py)
                for (int px = 0; px < shot->w; ++px) {
                    bool in = px >= 100 && px < 900;
                    if (in && white(px, py))
                        ++picture;
                    else if (!in && black(px, py))
                        ++bars;
                    else
                        ++other;
                }
            std::printf("picture %d bars %d other %d\n", picture, bars, other);
            test::set_bios_mode(0x03);
        },
        env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1000x600\npicture 480000 bars 120000 other 0\n");
}

// --- the mouse -------------------------------------------------------------------

TEST_F(WindowTest, PointerMotionAcrossThePictureMovesTheMouseAcrossTheScreen) {
    // The pointer rests in the middle of the screen, where the window opens.
    x_->warp_pointer(640, 512);
    auto r = harness::run_in_child(
        [&] {
            test::XClient x(display());
            pc::Machine& m = test::machine();
            test::set_unchained_320x240();
            auto frames = [](int n) {
                for (int i = 0; i < n; ++i) test::wait_for_retrace();
            };
            frames(10);
            unsigned long w = x.wait_for_window("pc_front_ends_window_tests", 5);
            auto g = x.geometry(w);
            if (!g) return;
            std::printf("opened: %d %d\n", m.mouse().x(), m.mouse().y());
            x.warp_pointer(g->x + 300, g->y + 300);
            frames(5);
            // 96 x 48 window pixels of a 960 x 720 picture of 320 x 240:
            // 32 x 16 emulated pixels, eight units each.
            x.warp_pointer(g->x + 396, g->y + 348);
            frames(5);
            std::printf("moved: %d %d\n", m.mouse().x(), m.mouse().y());
            // Out of the window and back in elsewhere: no motion.
            x.warp_pointer(5, 5);
            frames(5);
            x.warp_pointer(g->x + 800, g->y + 600);
            frames(5);
            std::printf("re-entered: %d %d\n", m.mouse().x(), m.mouse().y());
            test::set_bios_mode(0x03);
        },
        env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "opened: 1280 960\nmoved: 1536 1088\nre-entered: 1536 1088\n");
}

TEST_F(WindowTest, ButtonsReachTheMouseDriver) {
    std::string tool = harness::find_on_path("xdotool");
    if (tool.empty()) GTEST_SKIP() << "xdotool is not installed (scripts/deps installs it)";
    auto r = harness::run_in_child(
        [&] {
            pc::Machine& m = test::machine();
            test::set_unchained_320x240();
            for (int i = 0; i < 30; ++i) test::wait_for_retrace();
            // The server's events reach the window when it next looks, which
            // on a busy machine can be many frames later: wait for the state
            // each step should give (up to ten seconds), then report it.
            for (auto [step, expected] : {std::pair{"mousedown", 3}, std::pair{"mouseup", 0}}) {
                for (const char* button : {"1", "3"})
                    harness::run_program(tool, {step, button}, {{"DISPLAY", display()}});
                for (int i = 0; i < 600 && m.mouse().buttons() != expected; ++i)
                    test::wait_for_retrace();
                std::printf("%s: %d\n", step, m.mouse().buttons());
            }
            test::set_bios_mode(0x03);
        },
        env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "mousedown: 3\nmouseup: 0\n");
}

// --- the front end itself ------------------------------------------------------------

using test::test_card;

// Shows test card 0, then card 1, in a 3x window, and counts the colour
// components of its screenshot that are not card 1's, each emulated pixel a
// 3 x 3 block: the screenshot's size ("960x720") and that count, or nothing
// when no screenshot could be taken.
std::optional<std::pair<std::string, int>> show_card(pc::Window& window, test::XClient& x) {
    window.graphics_mode_started();
    window.present(test_card(0));
    unsigned long w = x.wait_for_window("card", 5);
    window.wait_until(std::chrono::steady_clock::now() + 200ms);
    pc::Frame card = test_card(1);
    window.present(card);
    x.sync();
    auto shot = x.screenshot(w);
    if (!shot) return std::nullopt;
    int wrong = 0;
    for (int py = 0; py < shot->h; ++py)
        for (int px = 0; px < shot->w; ++px) {
            uint8_t index = card.pixels[size_t(py / 3) * 320 + size_t(px / 3)];
            const uint8_t* p = shot->at(px, py);
            for (int c = 0; c < 3; ++c)
                if (p[c] != pc::dac_to_8bit(card.palette[index * 3u + unsigned(c)])) ++wrong;
        }
    return std::pair{std::to_string(shot->w) + "x" + std::to_string(shot->h), wrong};
}

// In a child of its own, headless but for the window: a window opened with
// `options` shows the test cards (show_card), and `report` prints what the
// test wants of it, given the screenshot's size and its wrong components.
harness::ChildResult
show_card_in_child(const pc::WindowOptions& options, const std::string& display,
                   const harness::Environment& env,
                   const std::function<void(pc::Window&, const std::string&, int)>& report) {
    return harness::run_in_child(
        [&] {
            setenv("KORVEL_DISPLAY", "headless", 1);
            pc::Machine& m = test::machine();
            m.audit_at_exit = false;
            pc::MachineHostPort port(m);
            std::string error;
            auto window = pc::Window::open(options, error);
            if (!window) {
                std::printf("no window: %s\n", error.c_str());
                return;
            }
            window->attach(port);
            test::XClient x(display);
            auto shown = show_card(*window, x);
            if (!shown) return;
            report(*window, shown->first, shown->second);
            // The OpenGL driver keeps memory of its own to the end, which the
            // leak checker would report; the machine is not being tested here.
            std::fflush(stdout);
            _exit(0);
        },
        env);
}

class DrawingPath : public WindowTest,
                    public testing::WithParamInterface<pc::WindowOptions::Path> {};

TEST_P(DrawingPath, ShowsEveryPixelAsACrispBlockOfItsColour) {
    auto r = show_card_in_child({"card", 3u, false, GetParam()}, display(), env(),
                                [](pc::Window& window, const std::string& size, int wrong) {
                                    std::printf("%s %s, %d wrong\n",
                                                window.uses_renderer() ? "renderer" : "surface",
                                                size.c_str(), wrong);
                                });
    EXPECT_EQ(r.status, 0) << r.err;
    std::string path = GetParam() == pc::WindowOptions::Path::renderer ? "renderer" : "surface";
    EXPECT_EQ(r.out, path + " 960x720, 0 wrong\n");
}

INSTANTIATE_TEST_SUITE_P(Paths, DrawingPath,
                         testing::Values(pc::WindowOptions::Path::surface,
                                         pc::WindowOptions::Path::renderer),
                         [](const testing::TestParamInfo<pc::WindowOptions::Path>& i) {
                             return i.param == pc::WindowOptions::Path::renderer ? "Renderer"
                                                                                 : "Surface";
                         });

// A display named by host ("unix:1" rather than ":1", as a server on
// another machine is) may not share memory with this process: the CPU's
// picture goes to the server in requests instead, the same picture.
TEST_F(WindowTest, WithoutSharedMemoryTheCpuPictureIsTheSame) {
    const std::string shown = display();
    ASSERT_EQ(shown.rfind(':', 0), 0u) << shown;
    auto r = show_card_in_child({"card", 3u, false, pc::WindowOptions::Path::surface}, shown,
                                {{"DISPLAY", "unix" + shown}, {"KORVEL_DISPLAY", "window"}},
                                [](pc::Window& window, const std::string& size, int wrong) {
                                    std::printf("%s %s, %d wrong\n",
                                                window.uses_renderer() ? "renderer" : "surface",
                                                size.c_str(), wrong);
                                });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "surface 960x720, 0 wrong\n");
}

// A window on a visual of 32 bits a pixel (as SDL may be given under a
// compositor) has its spare bits read as alpha: the CPU's picture sets them
// all, or the compositor shows the window see-through.
TEST_F(WindowTest, OnAThirtyTwoBitVisualTheCpuPictureIsOpaque) {
    const unsigned long visual = x_->true_colour_visual(32);
    if (!visual) GTEST_SKIP() << "this X server has no 32-bit visual";
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", visual);
    const std::string shown = display();
    auto r = show_card_in_child(
        {"card", 3u, false, pc::WindowOptions::Path::surface}, shown,
        env({{"SDL_VIDEO_X11_VISUALID", id}}),
        [&](pc::Window& window, const std::string& size, int wrong) {
            test::XClient x(shown);
            auto shot = x.screenshot(x.find_window("card"));
            if (!shot) return;
            const size_t see_through = size_t(std::count_if(shot->alpha.begin(), shot->alpha.end(),
                                                            [](uint8_t a) { return a != 255; }));
            std::printf("%s %s, %d wrong, %s, %zu not opaque\n",
                        window.uses_renderer() ? "renderer" : "surface", size.c_str(), wrong,
                        shot->alpha.empty() ? "24 bits" : "32 bits", see_through);
        });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "surface 960x720, 0 wrong, 32 bits, 0 not opaque\n");
}

// A renderer that can make no texture (out of video memory, a frame larger
// than it takes) must not leave a stale window: it says so once and the CPU
// draws from then on, the same picture.
TEST_F(WindowTest, ARendererWithoutTexturesGivesWayToTheCpu) {
    pc::WindowOptions options{"card", 3u, false, pc::WindowOptions::Path::renderer};
    options.refuse_textures = true;
    auto r = show_card_in_child(
        options, display(), env(), [](pc::Window& window, const std::string&, int wrong) {
            std::printf("%s, %u shown, %d wrong\n", window.uses_renderer() ? "renderer" : "surface",
                        window.frames_shown(), wrong);
        });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "surface, 2 shown, 0 wrong\n");
    EXPECT_EQ(r.err, "korvel: the window's renderer cannot make a texture (out of video memory); "
                     "drawing on the CPU instead\n");
}

// The picture each drawing path shows in a window of a given size, pixel
// for pixel, bars included (letterboxed_faults). SDL is asked,
// as a user's environment may, to filter linearly by default: the window's
// picture must stay crisp all the same.
struct PictureCase {
    const char* name;
    pc::WindowOptions::Path path;
    int width, height;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowPicture : public WindowTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(WindowPicture, IsTheFrameScaledCrisplyInItsLetterboxPixelForPixel) {
    const PictureCase& c = GetParam();
    const int W = c.width, H = c.height;
    auto r = harness::run_in_child(
        [&] {
            setenv("KORVEL_DISPLAY", "headless", 1);
            pc::Machine& m = test::machine();
            m.audit_at_exit = false;
            pc::MachineHostPort port(m);
            std::string error;
            auto window = pc::Window::open({"picture", 3u, false, c.path}, error);
            if (!window) {
                std::printf("no window: %s\n", error.c_str());
                return;
            }
            window->attach(port);
            test::XClient x(display());
            window->graphics_mode_started();
            window->present(test_card(0));
            unsigned long w = x.wait_for_window("picture", 5);
            x.move_resize(w, 0, 0, W, H); // all of it on the screen, for the screenshot
            test::eventually(
                [&] {
                    window->wait_until(std::chrono::steady_clock::now() + 50ms);
                    auto g = x.geometry(w);
                    return g && g->w == W && g->h == H;
                },
                5);
            window->wait_until(std::chrono::steady_clock::now() + 100ms);
            const pc::Frame card = test_card(1);
            window->present(card);
            x.sync();
            auto shot = x.screenshot(w);
            if (!shot) return;
            const test::PictureFaults faults =
                test::letterboxed_faults(card, shot->w, shot->h, [&](int px, int py) {
                    const uint8_t* p = shot->at(px, py);
                    return std::array<uint8_t, 3>{p[0], p[1], p[2]};
                });
            std::printf("%s %dx%d: %d wrong in the bars, %d in the picture\n",
                        window->uses_renderer() ? "renderer" : "surface", shot->w, shot->h,
                        faults.bars, faults.picture);
            std::fflush(stdout);
            _exit(0); // the OpenGL driver keeps memory of its own to the end
        },
        env({{"SDL_RENDER_SCALE_QUALITY", "linear"}}));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string path = c.path == pc::WindowOptions::Path::renderer ? "renderer" : "surface";
    EXPECT_EQ(r.out, path + " " + std::to_string(W) + "x" + std::to_string(H) +
                         ": 0 wrong in the bars, 0 in the picture\n");
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, WindowPicture,
    testing::Values(
        // Three times, no bars; three times between bars; two and a half times.
        PictureCase{"RendererWhole", pc::WindowOptions::Path::renderer, 960, 720},
        PictureCase{"RendererWholeLetterboxed", pc::WindowOptions::Path::renderer, 1280, 720},
        PictureCase{"RendererBetween", pc::WindowOptions::Path::renderer, 1000, 600},
        PictureCase{"RendererBetweenTall", pc::WindowOptions::Path::renderer, 800, 900},
        PictureCase{"SurfaceWholeLetterboxed", pc::WindowOptions::Path::surface, 1280, 720},
        PictureCase{"SurfaceBetween", pc::WindowOptions::Path::surface, 1000, 600}),
    [](const auto& info) { return std::string(info.param.name); });

// The renderer probe waits beside the program for its first frame; a window
// closed before one was shown closes the probe's pipe unsent, and the probe
// ends at once, whatever errno the program's own calls had left (an
// interrupted call leaves EINTR). The child is made the reaper of its
// orphans, so that it can see the probe, which is not its own child, end.
TEST_F(WindowTest, AWindowClosedBeforeItsFirstFrameLeavesNoProbeRunning) {
    auto r = harness::run_in_child(
        [&] {
            setenv("KORVEL_DISPLAY", "headless", 1);
            pc::Machine& m = test::machine();
            m.audit_at_exit = false;
            pc::MachineHostPort port(m);
            prctl(PR_SET_CHILD_SUBREAPER, 1);
            pc::probe_whatever_the_display_offers = true;
            errno = EINTR;
            std::string error;
            auto window =
                pc::Window::open({"probe", 3u, false, pc::WindowOptions::Path::automatic}, error);
            if (!window) {
                std::printf("no window: %s\n", error.c_str());
                return;
            }
            window->attach(port);
            window.reset();
            const auto give_up = std::chrono::steady_clock::now() + 5s;
            bool left = true;
            while (std::chrono::steady_clock::now() < give_up) {
                pid_t done = waitpid(-1, nullptr, WNOHANG);
                if (done < 0 && errno == ECHILD) {
                    left = false;
                    break;
                }
                if (done == 0) sleep_ms(10);
            }
            std::printf("%s\n", left ? "the probe is still running" : "nothing left running");
            std::fflush(stdout);
            // A probe left running is this child's now: it ends with it.
            for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
                std::ifstream stat(entry.path() / "stat");
                std::string pid, name, state;
                long parent = 0;
                if (stat >> pid >> name >> state >> parent && parent == getpid())
                    kill(pid_t(std::stol(pid)), SIGKILL);
            }
            _exit(0);
        },
        env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "nothing left running\n");
}

// fork() and pipe2() as the C library has them, unless a test asked for one
// of the next calls to fail, as they do when the system has no process or
// no descriptor to spare.
int forks_to_fail = 0; // the next fork fails when 1
int forks_made = 0;
int pipe_to_fail = 0; // which of the next pipe2 calls fails, from 1
int pipes_since_asked = 0;

} // namespace

extern "C" pid_t fork() {
    ++forks_made;
    if (forks_to_fail > 0) {
        --forks_to_fail;
        errno = EAGAIN;
        return -1;
    }
    using Fork = pid_t (*)();
    static const Fork next = reinterpret_cast<Fork>(dlsym(RTLD_NEXT, "fork"));
    return next();
}

extern "C" int pipe2(int fds[2], int flags) {
    if (pipe_to_fail > 0 && ++pipes_since_asked == pipe_to_fail) {
        pipe_to_fail = 0;
        errno = EMFILE;
        return -1;
    }
    using Pipe2 = int (*)(int*, int);
    static const Pipe2 next = reinterpret_cast<Pipe2>(dlsym(RTLD_NEXT, "pipe2"));
    return next(fds, flags);
}

namespace {

// With no process or no pipe for the renderer probe, the window draws on
// the CPU and touches no descriptor it was not given: the program's
// standard input stays its own.
struct ProbeFailure {
    const char* name;
    int fork_fails, pipe_fails;
};

class ProbeNotStarted : public WindowTest, public testing::WithParamInterface<ProbeFailure> {};

TEST_P(ProbeNotStarted, TheWindowDrawsOnTheCpuAndKeepsStandardInput) {
    auto r = harness::run_in_child(
        [&] {
            setenv("KORVEL_DISPLAY", "headless", 1);
            pc::Machine& m = test::machine();
            m.audit_at_exit = false;
            pc::MachineHostPort port(m);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            pc::probe_whatever_the_display_offers = true;
            forks_to_fail = GetParam().fork_fails;
            pipe_to_fail = GetParam().pipe_fails;
            pipes_since_asked = 0;
            std::string error;
            auto window = pc::Window::open(
                {"no probe", 3u, false, pc::WindowOptions::Path::automatic}, error);
            forks_to_fail = pipe_to_fail = 0;
            if (!window) {
                std::printf("no window: %s\n", error.c_str());
                return;
            }
            window->attach(port);
            window->graphics_mode_started();
            window->present(test_card(0));
            window->present(test_card(1));
            const bool renderer = window->uses_renderer();
            window.reset();
            std::printf("%s, standard input %s\n", renderer ? "renderer" : "surface",
                        fcntl(0, F_GETFD) != -1 ? "open" : "closed");
            std::fflush(stdout);
            _exit(0);
        },
        env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "surface, standard input open\n");
}

// An X server without direct rendering, as the virtual one of these tests
// is, offers no GPU: the window draws on the CPU and makes no process to
// ask a driver, which would load a software OpenGL to say no.
TEST_F(WindowTest, ADisplayWithoutDirectRenderingGetsNoProbe) {
    auto r = harness::run_in_child(
        [&] {
            setenv("KORVEL_DISPLAY", "headless", 1);
            pc::Machine& m = test::machine();
            m.audit_at_exit = false;
            pc::MachineHostPort port(m);
            // SDL's D-Bus would start a session bus (a process) where there
            // is none; this one is there to refuse it.
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
            forks_made = 0;
            std::string error;
            auto window =
                pc::Window::open({"asked", 3u, false, pc::WindowOptions::Path::automatic}, error);
            if (!window) {
                std::printf("no window: %s\n", error.c_str());
                return;
            }
            window->attach(port);
            window->graphics_mode_started();
            window->present(test_card(0));
            window->present(test_card(1));
            std::printf("%s, %d processes made\n", window->uses_renderer() ? "renderer" : "surface",
                        forks_made);
            std::fflush(stdout);
            window.reset();
            _exit(0);
        },
        env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "surface, 0 processes made\n");
}

INSTANTIATE_TEST_SUITE_P(Calls, ProbeNotStarted,
                         testing::Values(ProbeFailure{"Fork", 1, 0},
                                         ProbeFailure{"FirstPipe", 0, 1},
                                         ProbeFailure{"SecondPipe", 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, AHiddenWindowWantsNoFrames) {
    auto r = harness::run_in_child(
        [&] {
            setenv("KORVEL_DISPLAY", "headless", 1);
            pc::Machine& m = test::machine();
            m.audit_at_exit = false;
            pc::MachineHostPort port(m);
            std::string error;
            auto window = pc::Window::open({"hidden", {}, false, {}}, error);
            if (!window) return;
            window->attach(port);
            test::XClient x(display());
            auto pump = [&] { window->wait_until(std::chrono::steady_clock::now() + 300ms); };
            window->graphics_mode_started();
            window->present(test_card(0));
            unsigned long w = x.wait_for_window("hidden", 5);
            pump();
            std::printf("shown: %d\n", window->wants_frame(2));
            x.unmap(w);
            pump();
            std::printf("hidden: %d\n", window->wants_frame(3));
            x.map(w);
            pump();
            std::printf("shown again: %d\n", window->wants_frame(4));
        },
        env());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "shown: 1\nhidden: 0\nshown again: 1\n");
}

} // namespace

// --- a break on a register write -------------------------------------------

// Esc, then Alt+G until the program has taken it and left: on its way out it
// may come by the write the break names again.
void leave_past_breaks(const std::function<void(const std::vector<std::string>&)>& xdotool,
                       const harness::Started& child) {
    // The starfield flies on through its fade-out, a break every other
    // frame: a second or two of Alt+G. The Esc goes with each, so that one
    // lost on the way (a window that had not the focus yet) is not the end
    // of the test; the fade-out takes the first that comes.
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (harness::running(child) && std::chrono::steady_clock::now() < until)
        xdotool({"key", "Escape", "alt+g"});
}

// The starfield flips back to page 0 (a start address high byte of 00) at
// every even frame, in the retrace, which starts at scan line 490. Held at
// frame 2, it draws and captures nothing more until Alt+G; then it runs to
// the next such write, frame 4, and is held there.
TEST_F(WindowTest, ABreakHoldsTheProgramAtTheWriteUntilAltG) {
    test::TempDir captures;
    unsigned long w = start_starfield_held({{"KORVEL_CAPTURE", captures.path()}});
    const std::string held = held_at;
    ASSERT_NE(w, 0u) << "no window held at frame 2";
    sleep_ms(1000);
    EXPECT_EQ(files_in(captures.path(), ".png").size(), 2u) << "a frame came while held";
    EXPECT_TRUE(harness::running(child_));
    xdotool({"key", "alt+g"});
    EXPECT_NE(x_->wait_for_window(held + "4, line 490 (Alt+G goes on)", 10), 0u);
    EXPECT_TRUE(test::eventually([&] { return files_in(captures.path(), ".png").size() == 4u; }, 5))
        << files_in(captures.path(), ".png").size() << " frames captured";
    leave_past_breaks([&](const std::vector<std::string>& a) { xdotool(a); }, child_);
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("korvel: KORVEL_BREAK: held at crtc.start_address_high=00, frame 2, "
                         "line 490 (Alt+G goes on)\n"),
              std::string::npos)
        << r.err;
}

// The step chord goes on from a break as a step from a pause does: to the
// end of the frame held in (frame 2, no frame more captured), paused there;
// each step after it lets one frame by, and the third runs into the break's
// next write, at frame 4, where the program is held again.
TEST_F(WindowTest, TheStepChordGoesOnFromABreakToTheEndOfItsFrame) {
    test::TempDir captures;
    unsigned long w = start_starfield_held({{"KORVEL_CAPTURE", captures.path()}});
    const std::string held = held_at;
    ASSERT_NE(w, 0u) << "no window held at frame 2";
    struct Step {
        int paused_at;   // the title's "paused at frame", 0 for held at the break again
        size_t captured; // frames captured by then
    };
    for (const Step& step : {Step{2, 2}, Step{3, 3}, Step{0, 4}}) {
        xdotool({"key", "alt+period"});
        if (step.paused_at) {
            EXPECT_TRUE(
                test::eventually([&] { return paused_at(x_->title(w)) == step.paused_at; }, 5))
                << "after a step to frame " << step.paused_at << ": " << x_->title(w);
        } else {
            EXPECT_NE(x_->wait_for_window(held + "4, line 490 (Alt+G goes on)", 5), 0u)
                << x_->title(w);
        }
        sleep_ms(300);
        EXPECT_EQ(files_in(captures.path(), ".png").size(), step.captured)
            << "frames captured at step to " << step.paused_at;
    }
    // Going on from there, with the pause still asked for, pauses at the
    // end of frame 4; the pause chord lets the program run.
    xdotool({"key", "alt+g"});
    EXPECT_TRUE(test::eventually([&] { return paused_at(x_->title(w)) == 4; }, 5)) << x_->title(w);
    xdotool({"key", "alt+Pause"});
    leave_past_breaks([&](const std::vector<std::string>& a) { xdotool(a); }, child_);
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;
}

// A picture lost while no frame comes to draw it anew, here a resize while
// paused (or held at a break: the same wait for the window's events), is
// drawn again at once from the frame on show at the new size: the card's
// white border at both sides and its blue fill at the top, not what the
// window kept of the larger picture.
TEST_F(WindowTest, APictureLostWhilePausedIsDrawnAgainAtItsNewSize) {
    child_ = harness::start_program(bin_dir + "/modes", {"1"}, env(), bin_dir);
    unsigned long w = x_->wait_for_window("modes", 20);
    ASSERT_NE(w, 0u);
    sleep_ms(500);
    xdotool({"key", "alt+Pause"});
    ASSERT_TRUE(test::eventually([&] { return paused_at(x_->title(w)) > 0; }, 5)) << x_->title(w);
    const uint8_t white[3] = {255, 255, 255}, blue[3] = {0, 0, 170};
    for (auto [width, height] : {std::pair{560, 420}, std::pair{400, 300}}) {
        x_->move_resize(w, 0, 0, width, height);
        EXPECT_TRUE(test::eventually(
            [&] {
                auto p = x_->screenshot(w);
                return p && p->w == width && p->h == height &&
                       std::equal(white, white + 3, p->at(0, height / 3)) &&
                       std::equal(white, white + 3, p->at(width - 1, height / 3)) &&
                       std::equal(blue, blue + 3, p->at(width / 2, 4));
            },
            5))
            << "the card is not drawn at " << width << " x " << height;
    }
    EXPECT_GT(paused_at(x_->title(w)), 0) << "paused still: " << x_->title(w);
    xdotool({"key", "Escape"});
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;
}

// Alt+I opens the inspector panel beside the picture, also while the
// program is held at a break, and draws it there; its close button closes it
// alone, and the program goes on at Alt+G.
// The longest run of pixels of exactly `rgb` down any one column.
int tallest_run(const test::Picture& p, uint32_t rgb) {
    int tallest = 0;
    for (int x = 0; x < p.w; ++x)
        for (int y = 0, run = 0; y < p.h; ++y) {
            const uint8_t* c = p.at(x, y);
            run = (uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]) == rgb ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
    return tallest;
}

// The panel outlines each page in the planes, the one on show in green, the
// one being drawn in orange: a box as tall as the page, whose 240 rows of 80
// bytes are drawn at half height, 120 pixels, less the row between one box
// and the next and the smoothed corners.
TEST_F(WindowTest, TheInspectorOutlinesThePagesAtTheirHeight) {
    unsigned long w = start_starfield_held();
    ASSERT_NE(w, 0u);
    xdotool({"key", "alt+i"});
    unsigned long panel = x_->wait_for_window("starfield inspector", 10);
    ASSERT_NE(panel, 0u) << "no panel";
    std::string runs;
    EXPECT_TRUE(test::eventually(
        [&] {
            auto p = x_->screenshot(panel);
            if (!p || p->rgb.empty()) return false;
            const int shown = tallest_run(*p, 0x50DC50), drawn = tallest_run(*p, 0xE6A028);
            runs = "shown " + std::to_string(shown) + ", drawn " + std::to_string(drawn);
            return shown >= 116 && shown <= 120 && drawn >= 116 && drawn <= 120;
        },
        5))
        << runs;
    x_->request_close(panel);
    EXPECT_TRUE(test::eventually([&] { return x_->find_window("starfield inspector") == 0; }, 5));
    xdotool({"windowfocus", std::to_string(w)});
    leave_past_breaks([&](const std::vector<std::string>& a) { xdotool(a); }, child_);
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(WindowTest, TheInspectorPanelOpensOnAltIAndClosesAlone) {
    unsigned long w = start_starfield_held();
    ASSERT_NE(w, 0u);
    xdotool({"key", "alt+i"});
    unsigned long panel = x_->wait_for_window("starfield inspector", 10);
    ASSERT_NE(panel, 0u) << "no panel";
    // Drawn while held: the planes' and the DAC's colours, the text.
    size_t colours = 0;
    EXPECT_TRUE(test::eventually(
        [&] {
            auto p = x_->screenshot(panel);
            if (!p || p->rgb.empty()) return false;
            std::set<uint32_t> seen;
            for (size_t i = 0; i + 2 < p->rgb.size(); i += 3)
                seen.insert(uint32_t(p->rgb[i]) << 16 | uint32_t(p->rgb[i + 1]) << 8 |
                            p->rgb[i + 2]);
            colours = seen.size();
            return colours >= 32;
        },
        5))
        << colours << " colours";
    x_->request_close(panel);
    EXPECT_TRUE(test::eventually([&] { return x_->find_window("starfield inspector") == 0; }, 5));
    EXPECT_TRUE(harness::running(child_)) << "closing the panel ends nothing";
    // No window manager gives the picture the focus back.
    xdotool({"windowfocus", std::to_string(w)});
    leave_past_breaks([&](const std::vector<std::string>& a) { xdotool(a); }, child_);
    auto r = harness::finish(child_, 10);
    EXPECT_EQ(r.status, 0) << r.err;
}
