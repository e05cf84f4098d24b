/*
 * Follows a key from its press to the bytes it puts on the wire, and on the whole machine to the
 * words in the BIOS buffer. A table pins the make and break codes; the fixture then joins a
 * keyboard to a bare controller and a clock set by hand, and sent() drains what has arrived.
 * Typematic repeats come from run_typematic(), which looks at the clock, so those tests first move
 * the time and then call it. The last test leaves the repeat to the machine's own run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/core/clock.h"
#include "pc/devices/keyboard.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/firmware/bios_keyboard.h"
#include "pc/machine/machine.h"
#include "tests/support/machine.h"

namespace {

using pc::Key;
using Bytes = std::vector<uint8_t>;

struct Codes {
    const char* name;
    Key key;
    // Either may hold several bytes; brk is empty for a key that sends nothing when released, as
    // pause does.
    Bytes make, brk;
};

void PrintTo(const Codes& c, std::ostream* os) {
    *os << c.name;
}

class ScanCodes : public testing::TestWithParam<Codes> {};

TEST_P(ScanCodes, AreSetOneWithTheirPrefixes) {
    const Codes& c = GetParam();
    EXPECT_EQ(pc::make_code(c.key), c.make);
    EXPECT_EQ(pc::break_code(c.key), c.brk);
}

// A break code is the make code with bit 7 set, the 0xE0 prefix staying as it is: 0xE0 0x48
// becomes 0xE0 0xC8. Print screen makes two prefixed codes and breaks them in reverse order, 0x37
// before 0x2A.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanCodes,
    testing::Values(
        Codes{"a", Key::a, {0x1E}, {0x9E}}, Codes{"escape", Key::escape, {0x01}, {0x81}},
        Codes{"f12", Key::f12, {0x58}, {0xD8}}, Codes{"left_ctrl", Key::left_ctrl, {0x1D}, {0x9D}},
        Codes{"right_ctrl", Key::right_ctrl, {0xE0, 0x1D}, {0xE0, 0x9D}},
        Codes{"keypad_8", Key::keypad_8, {0x48}, {0xC8}},
        Codes{"up", Key::up, {0xE0, 0x48}, {0xE0, 0xC8}},
        Codes{"keypad_enter", Key::keypad_enter, {0xE0, 0x1C}, {0xE0, 0x9C}},
        Codes{"delete", Key::delete_key, {0xE0, 0x53}, {0xE0, 0xD3}},
        Codes{
            "print_screen", Key::print_screen, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
        Codes{"pause", Key::pause, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}}),
    [](const testing::TestParamInfo<Codes>& info) { return std::string(info.param.name); });

class KeyboardDevice : public testing::Test {
  protected:
    // What the keyboard sent since the last look.
    Bytes sent() {
        Bytes out;
        // Each byte must be loaded before data() can show it. The loop leaves nothing pending, so
        // a second call gives just what was sent in between.
        while (controller.has_pending()) {
            controller.load_next();
            out.push_back(controller.data());
        }
        return out;
    }
    // The clock counts picoseconds, 10^9 to the millisecond.
    void at_ms(int64_t ms) { clock.set(ms * 1'000'000'000); }

    pc::KeyboardController controller;
    pc::Clock clock{false};
    // Declared last because it is built from the two members above.
    pc::Keyboard keyboard{controller, clock};
};

TEST_F(KeyboardDevice, PressAndReleaseSendMakeAndBreak) {
    keyboard.press(Key::right_alt);
    EXPECT_TRUE(keyboard.is_down(Key::right_alt));
    keyboard.release(Key::right_alt);
    keyboard.release(Key::right_alt); // a key that is up sends nothing
    EXPECT_FALSE(keyboard.is_down(Key::right_alt));
    EXPECT_EQ(sent(), (Bytes{0xE0, 0x38, 0xE0, 0xB8}));
}

TEST_F(KeyboardDevice, TheKeyPressedLastRepeatsItsMakeCodeAfterTheDelay) {
    keyboard.press(Key::a);
    EXPECT_EQ(sent(), Bytes{0x1E});
    at_ms(499);
    keyboard.run_typematic();
    EXPECT_EQ(sent(), Bytes{});
    at_ms(500);
    keyboard.run_typematic();
    EXPECT_EQ(sent(), Bytes{0x1E});
    // A period is 91.74 ms, so repeats fall due at 591.7 and 683.5 ms, and one call at 684 ms
    // sends both.
    at_ms(500 + 92 * 2); // two periods of 1/10.9 s
    keyboard.run_typematic();
    EXPECT_EQ(sent(), (Bytes{0x1E, 0x1E}));

    keyboard.press(Key::up); // takes the repeat over
    // Up went down at 684 ms, so its own delay of 500 ms runs to 1184 ms; until then there is just
    // its make code.
    at_ms(1000);
    keyboard.run_typematic();
    EXPECT_EQ(sent(), (Bytes{0xE0, 0x48}));
    at_ms(1184);
    keyboard.run_typematic();
    EXPECT_EQ(sent(), (Bytes{0xE0, 0x48}));
    keyboard.release(Key::up);
    at_ms(5000);
    keyboard.run_typematic();
    EXPECT_EQ(sent(), (Bytes{0xE0, 0xC8})) << "A is still held, but only the last key repeats";
    EXPECT_FALSE(keyboard.repeating());
}

TEST_F(KeyboardDevice, PauseNeitherRepeatsNorStaysDown) {
    keyboard.press(Key::pause);
    at_ms(10'000);
    keyboard.run_typematic();
    keyboard.release(Key::pause);
    EXPECT_EQ(sent(), (Bytes{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
    EXPECT_FALSE(keyboard.is_down(Key::pause));
}

TEST_F(KeyboardDevice, RepeatsAreDroppedWhileItsBufferIsFull) {
    keyboard.press(Key::space);
    at_ms(3'600'000); // an hour later, nobody having read a byte
    // Some 39000 repeats have fallen due by now, but they stop at the buffer's size.
    keyboard.run_typematic();
    keyboard.repeat(Key::space);
    EXPECT_EQ(controller.pending(), pc::Keyboard::buffer_bytes);
    keyboard.release(Key::space);
    Bytes bytes = sent();
    EXPECT_EQ(bytes.back(), 0xB9) << "the release is never lost";
}

TEST(KeyboardOnTheMachine, HeldKeysRepeatOnTheMachineClockIntoTheBiosBuffer) {
    pc::Machine& m = test::machine();
    m.keyboard().press(Key::a);
    m.touch();
    m.run_until(m.clock().now() + 550'000'000'000); // 0.55 s: the first repeat is due
    m.touch();
    m.keyboard().release(Key::a);
    m.touch();
    m.touch();
    // The press and one repeat, as 0.55 s lies between the first repeat at 0.5 s and the second at
    // about 0.59 s. Each word has the scan code 0x1E above the character 0x61; the release adds
    // none.
    EXPECT_EQ(pc::bios_keyboard_buffer(m), (std::vector<uint16_t>{0x1E61, 0x1E61}));
}

} // namespace
