// The host pointer's buttons as the mouse driver hears of them, for the
// window and the page alike.
#include <gtest/gtest.h>

#include <optional>

#include "pc/firmware/mouse_driver.h"
#include "pc/front_ends/common/pointer_buttons.h"

namespace {

using namespace std::chrono_literals;
using Told = std::optional<uint8_t>;

constexpr uint8_t left = pc::MouseDriver::left_button, right = pc::MouseDriver::right_button;
const pc::HostTime focused = pc::HostTime{} + 1h;

TEST(PointerButtons, TheClickThatGaveTheFocusIsKeptBackPressAndRelease) {
    pc::PointerButtons b;
    b.focus_gained(focused);
    EXPECT_EQ(b.press(left, focused + 100ms), Told{});
    // Held past the focus click, still the window system's.
    EXPECT_EQ(b.release(left), Told{});
    EXPECT_EQ(b.held(), 0);
    // The next click is the program's, from the moment the focus click ends.
    EXPECT_EQ(b.press(left, focused + pc::PointerButtons::focus_click), Told{left});
    EXPECT_EQ(b.release(left), Told{0});
}

TEST(PointerButtons, EachButtonIsToldAsItChangesAndAReleaseWithoutAPressIsNot) {
    pc::PointerButtons b;
    b.focus_gained(focused);
    const pc::HostTime later = focused + 1s;
    EXPECT_EQ(b.release(right), Told{}); // pressed before the window had it
    EXPECT_EQ(b.press(left, later), Told{left});
    EXPECT_EQ(b.press(right, later), Told{left | right});
    EXPECT_EQ(b.release(left), Told{right});
    EXPECT_EQ(b.release(left), Told{});
    EXPECT_EQ(b.press(0, later), Told{}); // a host button the driver has not
}

TEST(PointerButtons, LosingTheFocusLetsGoOfTheHeldButtonsOnce) {
    pc::PointerButtons b;
    b.focus_gained(focused);
    b.press(left, focused + 1s);
    EXPECT_EQ(b.release_all(), Told{0});
    EXPECT_EQ(b.release_all(), Told{});
    // Its release, when it comes back, was already told.
    EXPECT_EQ(b.release(left), Told{});
}

TEST(PointerButtons, AClickKeptBackStaysBackAcrossAFocusLossButNotAcrossAReset) {
    pc::PointerButtons lost, closed;
    for (pc::PointerButtons* b : {&lost, &closed}) {
        b->focus_gained(focused);
        b->press(left, focused);
    }
    lost.release_all();
    closed.reset();
    // The release that follows the focus click is still the window system's;
    // a window that went and came back has no click of its own to finish.
    EXPECT_EQ(lost.release(left), Told{});
    closed.focus_gained(focused - 1h);
    EXPECT_EQ(closed.press(left, focused + 1s), Told{left});
    EXPECT_EQ(closed.release(left), Told{0});
}

} // namespace
