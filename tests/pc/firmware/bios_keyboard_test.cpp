#include <gtest/gtest.h>

#include <vector>

#include "pc/firmware/bios_keyboard.h"
#include "pc/machine/machine.h"
#include "tests/support/machine.h"

namespace {

using pc::Machine;
namespace bios = pc::bios_data;

// Bytes from the keyboard, each handled by the owner of vector 9 (the BIOS)
// at the bus access that follows it.
void keys(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
        test::machine().keyboard_controller().feed(b);
        test::machine().touch();
    }
}

// Each buffer word holds the scan code in its high byte and the character in its low byte: 0x1E61
// is key 0x1E giving 'a'. A byte with bit 7 set is a release, so 0x9E releases 0x1E.
struct Typing {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> buffer;
    uint8_t flags; // the shift flags afterwards
};

void PrintTo(const Typing& t, std::ostream* os) {
    *os << t.name;
}

class BiosKeyboard : public testing::TestWithParam<Typing> {};

TEST_P(BiosKeyboard, KeepsTheBufferAndTheShiftFlags) {
    const Typing& t = GetParam();
    keys(t.bytes);
    EXPECT_EQ(pc::bios_keyboard_buffer(test::machine()), t.buffer) << t.name;
    EXPECT_EQ(test::machine().read8(bios::shift_flags), t.flags) << t.name;
    EXPECT_EQ(test::machine().pic().in_service(), 0) << "every interrupt ended";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BiosKeyboard,
    testing::Values(
        Typing{"letter", {0x1E, 0x9E}, {0x1E61}, 0},
        Typing{"shifted", {0x2A, 0x1E, 0x9E, 0xAA, 0x1E}, {0x1E41, 0x1E61}, 0},
        Typing{"shift_held", {0x36, 0x02}, {0x0221}, 0x01},
        Typing{"caps_lock", {0x3A, 0xBA, 0x1E, 0x2A, 0x1E, 0x02}, {0x1E41, 0x1E61, 0x0221}, 0x42},
        Typing{"caps_lock_repeat_toggles_once", {0x3A, 0x3A, 0x3A, 0xBA}, {}, 0x40},
        Typing{"ctrl", {0x1D, 0x1E, 0x9D}, {0x1E01}, 0},
        Typing{"right_ctrl_keeps_ctrl_after_left", {0x1D, 0xE0, 0x1D, 0x9D}, {}, 0x04},
        Typing{"alt", {0x38, 0x1E, 0x02}, {0x1E00, 0x7800}, 0x08},
        Typing{"enter_backspace", {0x1C, 0x0E}, {0x1C0D, 0x0E08}, 0},
        Typing{"tab", {0x0F, 0x8F}, {0x0F09}, 0},
        // Shift+Tab is the back tab: scan code, no character.
        Typing{"shift_tab", {0x2A, 0x0F, 0x8F, 0xAA}, {0x0F00}, 0},
        Typing{"ctrl_letter_and_ctrl_enter", {0x1D, 0x2E, 0x1C, 0x9D}, {0x2E03, 0x1C0A}, 0},
        Typing{"shifted_digit_and_punctuation",
               {0x36, 0x03, 0x0D, 0x33},
               {0x0340, 0x0D2B, 0x333C},
               0x01},
        Typing{"function_keys", {0x3B, 0x2A, 0x3B, 0x57}, {0x3B00, 0x5400, 0x8700}, 0x02},
        Typing{"keypad", {0x48, 0x45, 0xC5, 0x48, 0x4E}, {0x4800, 0x4838, 0x4E2B}, 0x20},
        Typing{"grey_keys",
               {0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x1C, 0xE0, 0x35},
               {0x48E0, 0xE00D, 0xE02F},
               0},
        Typing{"fake_shift_is_no_shift", {0xE0, 0x2A, 0xE0, 0x52}, {0x52E0}, 0x80},
        // Home, Up, PgUp, Left, Right, End, Down, PgDn, Insert, Delete: each
        // its scan code over E0; Insert toggles the insert state.
        // A scan code of no key (0, a keyboard's error byte) puts nothing in.
        Typing{"no_key_no_word", {0x00, 0x1E}, {0x1E61}, 0},
        Typing{"every_grey_cursor_key",
               {0xE0, 0x47, 0xE0, 0x48, 0xE0, 0x49, 0xE0, 0x4B, 0xE0, 0x4D,
                0xE0, 0x4F, 0xE0, 0x50, 0xE0, 0x51, 0xE0, 0x52, 0xE0, 0x53},
               {0x47E0, 0x48E0, 0x49E0, 0x4BE0, 0x4DE0, 0x4FE0, 0x50E0, 0x51E0, 0x52E0, 0x53E0},
               0x80},
        // Pause waits for a key, which ends it and is used up.
        Typing{"pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E, 0x9E, 0x30}, {0x3062}, 0}),
    [](const testing::TestParamInfo<Typing>& info) { return std::string(info.param.name); });

TEST(BiosKeyboardBuffer, HoldsFifteenKeysAndDropsTheRest) {
    keys(std::vector<uint8_t>(20, 0x39));
    EXPECT_EQ(pc::bios_keyboard_buffer(test::machine()), std::vector<uint16_t>(15, 0x3920));
}

TEST(BiosKeyboardBuffer, WrapsRoundItsSixteenWords) {
    Machine& m = test::machine();
    // As if a program had already taken ten keys out of it.
    m.write8(bios::buffer_head, 0x1E + 20);
    m.write8(bios::buffer_tail, 0x1E + 20);
    keys({0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17});
    EXPECT_EQ(pc::bios_keyboard_buffer(m), (std::vector<uint16_t>{0x1071, 0x1177, 0x1265, 0x1372,
                                                                  0x1474, 0x1579, 0x1675, 0x1769}));
    EXPECT_EQ(m.read8(bios::buffer_tail), 0x1E + 4) << "the tail went round";
}

TEST(BiosKeyboardBuffer, StartsEmptyWithNoShiftStates) {
    Machine& m = test::machine();
    EXPECT_EQ(m.read8(bios::buffer_head), 0x1E);
    EXPECT_EQ(m.read8(bios::buffer_tail), 0x1E);
    EXPECT_EQ(m.read8(bios::buffer_start), 0x1E);
    EXPECT_EQ(m.read8(bios::buffer_end), 0x3E);
    EXPECT_EQ(m.read8(bios::shift_flags), 0);
    EXPECT_TRUE(pc::bios_keyboard_buffer(m).empty());
}

} // namespace
