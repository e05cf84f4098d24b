// What a front end (the window, the page) makes of host input before the
// machine sees it: pointer motion scaled to the emulated screen, the
// Alt+Enter chord, quick taps, the chain they make from a host key to the
// keyboard, and requests to leave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pc/diagnostics/vga_watch.h"
#include "pc/firmware/mouse_driver.h"
#include "pc/front_ends/common/alt_enter.h"
#include "pc/front_ends/common/key_taps.h"
#include "pc/front_ends/common/leave_requests.h"
#include "pc/front_ends/common/pointer_motion.h"
#include "pc/front_ends/window/window_keys.h"

namespace {

using namespace std::chrono_literals;
using pc::Key;
using Time = std::chrono::steady_clock::time_point;

// The tests count their times from this point and hand them to the code as arguments. Nothing here
// waits or reads the clock, so a timeout of 250 ms is tested by adding 250 ms.
const Time t0 = Time{} + 1000s;

// Where a filter passes its keys on: to a function, to see what comes out.
class Out final : public pc::KeyStage {
  public:
    explicit Out(std::function<void(Key, bool)> seen) : seen_(std::move(seen)) {}
    // The time is dropped. A test that wants to know when a key came out has its function capture
    // the test's own current time by reference.
    void key(Key k, bool down, Time) override { seen_(k, down); }

  private:
    std::function<void(Key, bool)> seen_;
};

// The window's side of the chords, each noted by a function.
struct Chords final : pc::AltEnterChord::Actions {
    std::function<void()> toggle;
    std::function<bool(Key)> other;
    void toggle_fullscreen() override {
        // A test that sets no function can still run the chord: a toggle then does nothing.
        if (toggle) toggle();
    }
    // False means the key is no chord, so it goes on to the program as an ordinary key. That is
    // also the answer when no function is set.
    bool chord(Key k) override { return other && other(k); }
};

// Motion is counted in mickeys, and one window pixel here is 320 * 8 / 960, or 2 2/3 of them.
// Rounding each step down by itself would give 960 * 2 = 1920 for a walk in steps of one pixel
// instead of 2560, so the fractions must carry over from one call to the next.
TEST(PointerMotion, AcrossThePictureIsAcrossTheScreenInAnySteps) {
    for (int step : {1, 3, 7, 960}) {
        pc::PointerMotion m;
        // A 960-wide picture with bars of 160 on each side, showing 320 x 240.
        m.set_picture({160, 0, 960, 720}, 320, 240);
        int64_t total_x = 0, total_y = 0;
        // The first position only sets the start and yields no motion, so its result is not added.
        m.moved_to(160, 0);
        for (int x = 160 + step, y = 0; x <= 1120; x += step) {
            // Moves down the picture's diagonal, so that both axes carry fractions of their own.
            y = (x - 160) * 720 / 960;
            auto [dx, dy] = m.moved_to(x, y);
            total_x += dx;
            total_y += dy;
        }
        // The last x the loop reached, which need not be the right edge: with steps of 7 it is 160
        // + 137 * 7 = 1119, and the total expected is 959 * 2560 / 960, rounded down to 2557.
        int last_x = 160 + (960 / step) * step;
        EXPECT_EQ(total_x, int64_t(last_x - 160) * 320 * pc::MouseDriver::mickeys_per_pixel / 960)
            << step;
        // Both of these step sizes end exactly on the far corner, 1120 by 720, so the totals must
        // be the whole screen on each axis.
        if (step == 1 || step == 960) {
            EXPECT_EQ(total_x, 320 * pc::MouseDriver::mickeys_per_pixel) << step;
            EXPECT_EQ(total_y, 240 * pc::MouseDriver::mickeys_per_pixel) << step;
        }
    }
}

TEST(PointerMotion, StartingPointsAreNotMotion) {
    pc::PointerMotion m;
    m.set_picture({0, 0, 960, 720}, 320, 240);
    EXPECT_EQ(m.moved_to(500, 400), (std::pair{0, 0})); // the window opened under it
    // Three window pixels are one screen pixel at this size, which makes 8 mickeys.
    EXPECT_EQ(m.moved_to(503, 400), (std::pair{8, 0}));
    m.forget(); // left and came back elsewhere, or the focus moved
    // Without the forget, this would come out as a jump of about 400 window pixels to the left.
    EXPECT_EQ(m.moved_to(100, 100), (std::pair{0, 0}));
    // Up is negative: 6 window pixels are 2 screen pixels, or 16 mickeys.
    EXPECT_EQ(m.moved_to(100, 94), (std::pair{0, -16}));
    // A new picture size is a new start too.
    m.set_picture({0, 0, 320, 240}, 320, 240);
    EXPECT_EQ(m.moved_to(0, 0), (std::pair{0, 0}));
    // The picture now has the screen's own size, so a single window pixel is worth a full 8
    // mickeys.
    EXPECT_EQ(m.moved_to(1, 1), (std::pair{8, 8}));
}

// The chord, fed a script of host key events; what the program gets.
struct Event {
    // Counted from t0.
    int ms;
    Key key;
    bool down;
};

struct ChordCase {
    const char* name;
    // Must be in order of time. The loops that play a script wait for the next event's exact
    // millisecond, so one placed after a later event would never be delivered, nor would those
    // behind it.
    std::vector<Event> host;
    // The last millisecond played, inclusive. It should lie past the timeouts the case is about,
    // so that a key arriving late would still show up in the list.
    int run_until_ms;
    std::vector<std::string> seen; // "+key@ms" / "-key@ms" / "toggle@ms" / "f12@ms"
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages in
// place of the raw bytes of the struct.
void PrintTo(const ChordCase& c, std::ostream* os) {
    *os << c.name;
}

std::string name_of(Key k) {
    switch (k) {
    case Key::left_alt: return "alt";
    case Key::right_alt: return "altgr";
    case Key::enter: return "enter";
    case Key::keypad_enter: return "kpenter";
    case Key::a: return "a";
    case Key::f12: return "f12";
    case Key::f11: return "f11";
    // Keys without a name here look alike in the expected lists, so a new case that uses another
    // key needs a name for it above.
    default: return "?";
    }
}

class Chord : public testing::TestWithParam<ChordCase> {};

// Plays the script on a clock of one millisecond per round. The functions capture now_ms by
// reference, so whatever comes out is stamped with the round in which it came out, not with the
// time of the host event behind it.
TEST_P(Chord, DeliversWhatTheProgramShouldSee) {
    const ChordCase& c = GetParam();
    std::vector<std::string> seen;
    int now_ms = 0;
    Out out([&](Key k, bool down) {
        seen.push_back((down ? "+" : "-") + name_of(k) + "@" + std::to_string(now_ms));
    });
    Chords chords;
    chords.toggle = [&] { seen.push_back("toggle@" + std::to_string(now_ms)); };
    // F12 stands for the window's other chords.
    chords.other = [&](Key k) {
        // Refusing a key makes the chord pass on both the held Alt and the key, which is what the
        // F11 case relies on.
        if (k != Key::f12) return false;
        seen.push_back("f12@" + std::to_string(now_ms));
        return true;
    };
    pc::AltEnterChord chord(out, chords);
    size_t next = 0;
    for (now_ms = 0; now_ms <= c.run_until_ms; ++now_ms) {
        // A loop, since several events may share one millisecond.
        while (next < c.host.size() && c.host[next].ms == now_ms) {
            chord.key(c.host[next].key, c.host[next].down, t0 + std::chrono::milliseconds(now_ms));
            ++next;
        }
        // Comes after the round's events, so a key that arrives in the very millisecond a timeout
        // ends is handled before the timeout is.
        chord.tick(t0 + std::chrono::milliseconds(now_ms));
    }
    EXPECT_EQ(seen, c.seen);
}

// A lone Alt is held back for 250 ms, as it may yet become part of a chord. If it is released
// sooner, at 60 ms say, press and release both come out at 60. Once it has come out, a later Enter
// still toggles, but the Alt's release must then be passed on too, or the program would be left
// with Alt down. A key taken by a chord has its release swallowed as well, even if the Alt goes up
// first, as in the keypad case at 40 and 50 ms.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Chord,
    testing::Values(ChordCase{"AltEnterTogglesAndNeitherKeyArrives",
                              {{0, Key::left_alt, true},
                               {80, Key::enter, true},
                               {120, Key::enter, false},
                               {150, Key::left_alt, false}},
                              600,
                              {"toggle@80"}},
                    ChordCase{"RightAltAndKeypadEnterToo",
                              {{0, Key::right_alt, true},
                               {30, Key::keypad_enter, true},
                               {40, Key::right_alt, false},
                               {50, Key::keypad_enter, false}},
                              600,
                              {"toggle@30"}},
                    ChordCase{"ALoneAltArrivesLate",
                              {{0, Key::left_alt, true}, {400, Key::left_alt, false}},
                              600,
                              {"+alt@250", "-alt@400"}},
                    ChordCase{"AQuickAltTapArrivesWhole",
                              {{0, Key::left_alt, true}, {60, Key::left_alt, false}},
                              600,
                              {"+alt@60", "-alt@60"}},
                    ChordCase{"AltWithAnotherKeyArrivesFirst",
                              {{0, Key::left_alt, true},
                               {50, Key::a, true},
                               {90, Key::a, false},
                               {100, Key::left_alt, false}},
                              600,
                              {"+alt@50", "+a@50", "-a@90", "-alt@100"}},
                    ChordCase{"EnterAfterTheHoldStillToggles",
                              {{0, Key::left_alt, true},
                               {300, Key::enter, true},
                               {320, Key::enter, false},
                               {330, Key::left_alt, false}},
                              600,
                              {"+alt@250", "toggle@300", "-alt@330"}},
                    ChordCase{"EnterAloneIsAKey",
                              {{0, Key::enter, true}, {50, Key::enter, false}},
                              100,
                              {"+enter@0", "-enter@50"}},
                    ChordCase{"EnterTwiceUnderOneAltTogglesTwice",
                              {{0, Key::left_alt, true},
                               {20, Key::enter, true},
                               {30, Key::enter, false},
                               {200, Key::enter, true},
                               {210, Key::enter, false},
                               {220, Key::left_alt, false}},
                              600,
                              {"toggle@20", "toggle@200"}},
                    ChordCase{"AnotherChordIsTakenAndNeitherKeyArrives",
                              {{0, Key::left_alt, true},
                               {40, Key::f12, true},
                               {60, Key::f12, false},
                               {300, Key::f12, true},
                               {310, Key::f12, false},
                               {400, Key::left_alt, false}},
                              600,
                              {"f12@40", "f12@300"}},
                    ChordCase{"AKeyThatIsNoChordArrivesWithItsAlt",
                              {{0, Key::left_alt, true},
                               {40, Key::f11, true},
                               {60, Key::f11, false},
                               {70, Key::left_alt, false}},
                              600,
                              {"+alt@40", "+f11@40", "-f11@60", "-alt@70"}},
                    ChordCase{"TheChordKeyAloneIsAKey",
                              {{0, Key::f12, true}, {50, Key::f12, false}},
                              100,
                              {"+f12@0", "-f12@50"}}),
    [](const testing::TestParamInfo<ChordCase>& i) { return std::string(i.param.name); });

TEST(Chord, FocusLossReleasesWhatTheProgramSawAndDropsWhatWasHeld) {
    std::vector<std::string> seen;
    Out out([&](Key k, bool down) { seen.push_back((down ? "+" : "-") + name_of(k)); });
    Chords none;
    pc::AltEnterChord chord(out, none);
    chord.key(Key::a, true, t0);
    chord.key(Key::left_alt, true, t0 + 10ms);
    // The program saw the A go down, so it gets a release for it. The Alt is only 10 ms old and
    // still held back, so it is dropped without a trace.
    chord.release_all(t0 + 20ms);
    EXPECT_EQ(seen, (std::vector<std::string>{"+a", "-a"}));
    // The Alt's own release, arriving later, is of a key the program never
    // saw go down.
    chord.key(Key::left_alt, false, t0 + 500ms);
    // Far past the 250 ms hold: an Alt that had only been left waiting would come out here.
    chord.tick(t0 + 1s);
    EXPECT_EQ(seen.size(), 2u);
}

// A program that looks at the keyboard only now and then would miss a key that goes down and up
// between two looks. The press is therefore passed on at once, and the release waits until the key
// has been down for minimum_press.
TEST(KeyTaps, AQuickTapIsHeldDownLongEnoughToBeSeen) {
    std::vector<std::pair<bool, Time>> seen;
    Time now = t0;
    // Stamps each key with the test's variable, so now has to be moved on before the call that is
    // to be stamped.
    Out out([&](Key, bool down) { seen.push_back({down, now}); });
    pc::KeyTaps taps(out);
    taps.key(Key::a, true, now);
    taps.key(Key::a, false, now); // press and release in one batch
    ASSERT_EQ(seen.size(), 1u);
    // The wait runs from the press, not from the release.
    EXPECT_EQ(taps.deadline(), t0 + pc::KeyTaps::minimum_press);
    now = t0 + pc::KeyTaps::minimum_press - 1ms;
    taps.tick(now);
    // One millisecond early, and the release must still be held.
    EXPECT_EQ(seen.size(), 1u);
    now = t0 + pc::KeyTaps::minimum_press;
    taps.tick(now);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].first);
    // No deadline means that no release is waiting, so the caller has nothing to wake up for.
    EXPECT_FALSE(taps.deadline());
}

TEST(KeyTaps, ALongPressIsReleasedAtOnceAndAPressAgainFlushesTheRelease) {
    std::vector<std::string> seen;
    Out out([&](Key, bool down) { seen.push_back(down ? "+" : "-"); });
    pc::KeyTaps taps(out);
    taps.key(Key::a, true, t0);
    // Down for longer than minimum_press already, so nothing is held back.
    taps.key(Key::a, false, t0 + 100ms);
    EXPECT_EQ(seen, (std::vector<std::string>{"+", "-"}));
    taps.key(Key::a, true, t0 + 200ms);
    taps.key(Key::a, false, t0 + 201ms);
    // The held release has to go out before this press. Otherwise the program would see two
    // presses in a row and take the second for a repeat of a key still down.
    taps.key(Key::a, true, t0 + 202ms); // before the held-back release was due
    EXPECT_EQ(seen, (std::vector<std::string>{"+", "-", "+", "-", "+"}));
    taps.key(Key::a, false, t0 + 203ms);
    // A flush does not wait for the deadline: the release comes 2 ms after its press here.
    taps.flush(t0 + 204ms);
    EXPECT_EQ(seen.back(), "-");
    EXPECT_EQ(seen.size(), 6u);
}

// Several quick taps in one batch, as fast typing brings them: each key's
// release is held back on its own, and each comes when its own key is due,
// whichever of them was pressed first.
TEST(KeyTaps, QuickTapsOfSeveralKeysAreEachReleasedWhenTheirOwnIsDue) {
    std::vector<std::string> seen;
    auto name = [](Key k) { return k == Key::a ? "a" : k == Key::b ? "b" : "c"; };
    Out out([&](Key k, bool down) { seen.push_back(std::string(down ? "+" : "-") + name(k)); });
    pc::KeyTaps taps(out);
    taps.key(Key::a, true, t0);       // held, released later
    taps.key(Key::b, true, t0 + 5ms); // a quick tap
    taps.key(Key::b, false, t0 + 6ms);
    taps.key(Key::c, true, t0 + 10ms); // another
    taps.key(Key::c, false, t0 + 11ms);
    EXPECT_EQ(seen, (std::vector<std::string>{"+a", "+b", "+c"}));
    // The earliest of the held releases. The A went down first but has not been released, so it
    // does not count.
    EXPECT_EQ(taps.deadline(), t0 + 5ms + pc::KeyTaps::minimum_press);
    taps.tick(t0 + 5ms + pc::KeyTaps::minimum_press);
    EXPECT_EQ(seen.back(), "-b") << "the first tap's release, the others still held";
    EXPECT_EQ(taps.deadline(), t0 + 10ms + pc::KeyTaps::minimum_press);
    // This release goes straight through and does not bring out the C's, though that has been due
    // since 50 ms. Held releases wait for a tick, which is why "-a" comes before "-c" in the full
    // list below.
    taps.key(Key::a, false, t0 + 100ms); // down long enough: at once
    EXPECT_EQ(seen.back(), "-a");
    taps.tick(t0 + 100ms);
    EXPECT_EQ(seen, (std::vector<std::string>{"+a", "+b", "+c", "-b", "-a", "-c"}));
    EXPECT_FALSE(taps.deadline());
    // Releases that fall due by one look come in the order of their presses,
    // and one not yet due stays held.
    seen.clear();
    const pc::KeyTaps::Time t1 = t0 + 1s;
    taps.key(Key::a, true, t1);
    taps.key(Key::b, true, t1 + 30ms);
    taps.key(Key::a, false, t1 + 31ms); // a: due at t1 + 40 ms
    taps.key(Key::b, false, t1 + 32ms); // b: due at t1 + 70 ms
    taps.key(Key::c, true, t1 + 33ms);
    taps.key(Key::c, false, t1 + 34ms); // c: due at t1 + 73 ms
    // Late for the A and the B, due at 40 and 70 ms, but 2 ms early for the C.
    taps.tick(t1 + 71ms);
    EXPECT_EQ(seen, (std::vector<std::string>{"+a", "+b", "+c", "-a", "-b"}));
    taps.flush(t1 + 72ms);
    EXPECT_EQ(seen.back(), "-c");
}

// The window's whole key chain, from a host key to the machine's keyboard
// through the host port: each case needs both filters, in their order.
class KeyboardLog final : public pc::HostPort {
  public:
    explicit KeyboardLog(std::function<void(Key, bool)> seen) : seen_(std::move(seen)) {}
    // The host port's key call carries no time, so the tests stamp keys from their own clock here
    // as well.
    void key(Key k, bool down) override { seen_(k, down); }
    bool key_is_down(Key) const override { return false; }
    void pointer_motion(int32_t, int32_t) override {}
    void pointer_buttons(uint8_t) override {}
    void stop(const std::string&) override {}
    // Nothing in the key tests has a display to lose, so a call would be a mistake and ends the
    // test program on the spot.
    void display_lost(const std::string&) override { std::abort(); }
    pc::Picoseconds time() const override { return 0; }
    uint32_t frame_number() const override { return 0; }
    uint32_t start_time_of_day() const override { return 0; }
    const pc::CrtcTiming& timing() override { return timing_; }
    void host_stood_still(std::chrono::steady_clock::duration) override {}
    void set_pace(double) override {}
    void console_write(std::string_view) override {}
    pc::TextScreen text_screen() override { return {}; }
    std::unique_ptr<pc::VgaWatch> inspect() override { return nullptr; }

  private:
    std::function<void(Key, bool)> seen_;
    // A member because timing() hands out a reference, which must outlive the call.
    pc::CrtcTiming timing_;
};

class WindowKeyChain : public testing::TestWithParam<ChordCase> {};

// Plays a script as the test of the chord alone does, but through both filters and into a host
// port.
TEST_P(WindowKeyChain, DeliversWhatTheProgramShouldSee) {
    const ChordCase& c = GetParam();
    std::vector<std::string> seen;
    int now_ms = 0;
    KeyboardLog keyboard([&](Key k, bool down) {
        seen.push_back((down ? "+" : "-") + name_of(k) + "@" + std::to_string(now_ms));
    });
    Chords chords;
    chords.toggle = [&] { seen.push_back("toggle@" + std::to_string(now_ms)); };
    chords.other = [&](Key k) {
        if (k != Key::f12) return false;
        seen.push_back("f12@" + std::to_string(now_ms));
        return true;
    };
    pc::WindowKeys keys(chords);
    // Keys come out at this port, so it is attached before the first event is played.
    keys.attach(keyboard);
    size_t next = 0;
    for (now_ms = 0; now_ms <= c.run_until_ms; ++now_ms) {
        const Time now = t0 + std::chrono::milliseconds(now_ms);
        while (next < c.host.size() && c.host[next].ms == now_ms) {
            keys.key(c.host[next].key, c.host[next].down, now);
            ++next;
        }
        // Ticks only when the chain's own deadline has come, as an event loop that sleeps until
        // then would. A deadline that is missing or too late therefore shows up as a wrong time in
        // the list, which ticking every millisecond would hide.
        if (keys.deadline() && *keys.deadline() <= now) keys.tick(now);
    }
    EXPECT_EQ(seen, c.seen);
}

// The quick Alt tap shows the order of the filters. The chord comes first and lets both events go
// at 10 ms, and the 40 ms minimum then runs from there to 50. With the filters the other way
// round, the release would reach the chord only at 40, and both events would come out at that
// moment.
INSTANTIATE_TEST_SUITE_P(
    Sequences, WindowKeyChain,
    testing::Values(ChordCase{"AltEnterTogglesAndNothingArrives",
                              {{0, Key::left_alt, true},
                               {80, Key::enter, true},
                               {81, Key::enter, false},
                               {82, Key::left_alt, false}},
                              600,
                              {"toggle@80"}},
                    ChordCase{"AQuickTapStaysDownLongEnoughToBeSeen",
                              {{0, Key::a, true}, {0, Key::a, false}},
                              100,
                              {"+a@0", "-a@40"}},
                    // The chord lets the lone Alt go at its release, and
                    // the release is then held back from there.
                    ChordCase{"AQuickAltTapArrivesAndIsHeldDownFromThen",
                              {{0, Key::left_alt, true}, {10, Key::left_alt, false}},
                              600,
                              {"+alt@10", "-alt@50"}},
                    ChordCase{"AnotherChordIsTakenAndNothingArrives",
                              {{0, Key::left_alt, true},
                               {40, Key::f12, true},
                               {41, Key::f12, false},
                               {42, Key::left_alt, false}},
                              600,
                              {"f12@40"}}),
    [](const testing::TestParamInfo<ChordCase>& i) { return std::string(i.param.name); });

// Closing must leave no key down in the machine, whether its release is waiting in the chain or
// has not come from the host at all.
TEST(WindowKeyChain, AWindowClosingLetsGoOfEveryKeyAtOnce) {
    std::vector<std::string> seen;
    KeyboardLog keyboard(
        [&](Key k, bool down) { seen.push_back((down ? "+" : "-") + name_of(k)); });
    Chords none;
    pc::WindowKeys keys(none);
    keys.attach(keyboard);
    keys.key(Key::a, true, t0);
    keys.key(Key::a, false, t0 + 1ms);  // a quick tap, its release held back
    keys.key(Key::f11, true, t0 + 2ms); // still down
    // Only 3 ms after the first press, well before the A's release is due at 40.
    keys.window_closed(t0 + 3ms);
    EXPECT_EQ(seen, (std::vector<std::string>{"+a", "+f11", "-a", "-f11"}));
    // With nothing left waiting, no tick is needed after the window has gone.
    EXPECT_FALSE(keys.deadline());
}

// The first request only asks the program to leave, by pressing Escape for it; a second one soon
// after ends it without asking.
TEST(LeaveRequests, ASecondRequestWithinTwoSecondsEndsAtOnce) {
    using A = pc::LeaveRequests::Action;
    pc::LeaveRequests r;
    EXPECT_EQ(r.request(t0), A::press_escape);
    EXPECT_EQ(r.request(t0 + 1900ms), A::end_now);
    // A fresh object, since the first one remembers its requests.
    pc::LeaveRequests slow;
    EXPECT_EQ(slow.request(t0), A::press_escape);
    EXPECT_EQ(slow.request(t0 + 2100ms), A::press_escape); // a new first request
    // Measured from the request at 2100 ms, so 900 ms have passed. Counted from the very first
    // request it would be 3 seconds, and too late.
    EXPECT_EQ(slow.request(t0 + 3000ms), A::end_now);
}

} // namespace
