// Every key of a 105-key (ISO) keyboard, by its place as the host reports it,
// and the scan-code set 1 bytes it sends the virtual PC.
#include <gtest/gtest.h>

#include <SDL_scancode.h>
#include <algorithm>
#include <vector>

#include "pc/devices/keyboard.h"
#include "pc/front_ends/window/sdl_keymap.h"
#include "pc/machine/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One row of the table: the host key and the exact bytes expected on press (make) and on release
// (brk). An empty brk means the release sends nothing. The name becomes part of a test name, so it
// must be unique and hold only letters, digits and underscores.
struct KeyBytes {
    const char* name;
    SDL_Scancode host;
    Bytes make, brk;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyBytes. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const KeyBytes& k, std::ostream* os) {
    *os << k.name;
}

// Plain keys send their code and the code with bit 7 set; extended keys the
// same after 0xE0.
KeyBytes plain(const char* name, SDL_Scancode host, uint8_t code) {
    // Escape, 0x01, gives make 01 and break 81. The cast is needed because the | yields an int,
    // which a braced list of bytes will not narrow.
    return {name, host, {code}, {uint8_t(code | 0x80)}};
}
KeyBytes extended(const char* name, SDL_Scancode host, uint8_t code) {
    // The prefix comes again before the break code: right Ctrl, 0x1D, gives E0 1D and then E0 9D.
    return {name, host, {0xE0, code}, {0xE0, uint8_t(code | 0x80)}};
}

// The table behind both the parameterised test and the count of different keys. Several codes
// appear twice, once plain and once extended: 0x47 is keypad 7, E0 47 is Home. Only the prefix
// tells such a pair apart, so the two need keys of their own.
const std::vector<KeyBytes>& keyboard_105() {
    // Two rows fit neither helper and are spelled out. Print Screen sends two extended codes, E0
    // 2A and E0 37, and releases them in reverse order, E0 B7 and E0 AA. Pause sends its make and
    // break together on the press, 1D 45 and then 9D C5, each pair after E1, so its release has no
    // bytes.
    static const std::vector<KeyBytes> keys = {
        // Escape and the function keys.
        plain("escape", SDL_SCANCODE_ESCAPE, 0x01),
        plain("f1", SDL_SCANCODE_F1, 0x3B),
        plain("f2", SDL_SCANCODE_F2, 0x3C),
        plain("f3", SDL_SCANCODE_F3, 0x3D),
        plain("f4", SDL_SCANCODE_F4, 0x3E),
        plain("f5", SDL_SCANCODE_F5, 0x3F),
        plain("f6", SDL_SCANCODE_F6, 0x40),
        plain("f7", SDL_SCANCODE_F7, 0x41),
        plain("f8", SDL_SCANCODE_F8, 0x42),
        plain("f9", SDL_SCANCODE_F9, 0x43),
        plain("f10", SDL_SCANCODE_F10, 0x44),
        plain("f11", SDL_SCANCODE_F11, 0x57),
        plain("f12", SDL_SCANCODE_F12, 0x58),
        {"print_screen",
         SDL_SCANCODE_PRINTSCREEN,
         {0xE0, 0x2A, 0xE0, 0x37},
         {0xE0, 0xB7, 0xE0, 0xAA}},
        plain("scroll_lock", SDL_SCANCODE_SCROLLLOCK, 0x46),
        {"pause", SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
        // The digit row.
        plain("grave", SDL_SCANCODE_GRAVE, 0x29),
        plain("digit_1", SDL_SCANCODE_1, 0x02),
        plain("digit_2", SDL_SCANCODE_2, 0x03),
        plain("digit_3", SDL_SCANCODE_3, 0x04),
        plain("digit_4", SDL_SCANCODE_4, 0x05),
        plain("digit_5", SDL_SCANCODE_5, 0x06),
        plain("digit_6", SDL_SCANCODE_6, 0x07),
        plain("digit_7", SDL_SCANCODE_7, 0x08),
        plain("digit_8", SDL_SCANCODE_8, 0x09),
        plain("digit_9", SDL_SCANCODE_9, 0x0A),
        plain("digit_0", SDL_SCANCODE_0, 0x0B),
        plain("minus", SDL_SCANCODE_MINUS, 0x0C),
        plain("equals", SDL_SCANCODE_EQUALS, 0x0D),
        plain("backspace", SDL_SCANCODE_BACKSPACE, 0x0E),
        // The top letter row.
        plain("tab", SDL_SCANCODE_TAB, 0x0F),
        plain("q", SDL_SCANCODE_Q, 0x10),
        plain("w", SDL_SCANCODE_W, 0x11),
        plain("e", SDL_SCANCODE_E, 0x12),
        plain("r", SDL_SCANCODE_R, 0x13),
        plain("t", SDL_SCANCODE_T, 0x14),
        plain("y", SDL_SCANCODE_Y, 0x15),
        plain("u", SDL_SCANCODE_U, 0x16),
        plain("i", SDL_SCANCODE_I, 0x17),
        plain("o", SDL_SCANCODE_O, 0x18),
        plain("p", SDL_SCANCODE_P, 0x19),
        plain("left_bracket", SDL_SCANCODE_LEFTBRACKET, 0x1A),
        plain("right_bracket", SDL_SCANCODE_RIGHTBRACKET, 0x1B),
        // The middle letter row, with the ISO key left of Enter.
        plain("caps_lock", SDL_SCANCODE_CAPSLOCK, 0x3A),
        plain("a", SDL_SCANCODE_A, 0x1E),
        plain("s", SDL_SCANCODE_S, 0x1F),
        plain("d", SDL_SCANCODE_D, 0x20),
        plain("f", SDL_SCANCODE_F, 0x21),
        plain("g", SDL_SCANCODE_G, 0x22),
        plain("h", SDL_SCANCODE_H, 0x23),
        plain("j", SDL_SCANCODE_J, 0x24),
        plain("k", SDL_SCANCODE_K, 0x25),
        plain("l", SDL_SCANCODE_L, 0x26),
        plain("semicolon", SDL_SCANCODE_SEMICOLON, 0x27),
        plain("apostrophe", SDL_SCANCODE_APOSTROPHE, 0x28),
        plain("hash", SDL_SCANCODE_NONUSHASH, 0x2B),
        plain("enter", SDL_SCANCODE_RETURN, 0x1C),
        // The bottom letter row, with the ISO key right of left Shift.
        plain("left_shift", SDL_SCANCODE_LSHIFT, 0x2A),
        plain("international", SDL_SCANCODE_NONUSBACKSLASH, 0x56),
        plain("z", SDL_SCANCODE_Z, 0x2C),
        plain("x", SDL_SCANCODE_X, 0x2D),
        plain("c", SDL_SCANCODE_C, 0x2E),
        plain("v", SDL_SCANCODE_V, 0x2F),
        plain("b", SDL_SCANCODE_B, 0x30),
        plain("n", SDL_SCANCODE_N, 0x31),
        plain("m", SDL_SCANCODE_M, 0x32),
        plain("comma", SDL_SCANCODE_COMMA, 0x33),
        plain("period", SDL_SCANCODE_PERIOD, 0x34),
        plain("slash", SDL_SCANCODE_SLASH, 0x35),
        plain("right_shift", SDL_SCANCODE_RSHIFT, 0x36),
        // The space bar row.
        plain("left_ctrl", SDL_SCANCODE_LCTRL, 0x1D),
        extended("left_system", SDL_SCANCODE_LGUI, 0x5B),
        plain("left_alt", SDL_SCANCODE_LALT, 0x38),
        plain("space", SDL_SCANCODE_SPACE, 0x39),
        extended("right_alt", SDL_SCANCODE_RALT, 0x38),
        extended("right_system", SDL_SCANCODE_RGUI, 0x5C),
        extended("menu", SDL_SCANCODE_APPLICATION, 0x5D),
        extended("right_ctrl", SDL_SCANCODE_RCTRL, 0x1D),
        // The editing block and the arrows.
        extended("insert", SDL_SCANCODE_INSERT, 0x52),
        extended("home", SDL_SCANCODE_HOME, 0x47),
        extended("page_up", SDL_SCANCODE_PAGEUP, 0x49),
        extended("delete", SDL_SCANCODE_DELETE, 0x53),
        extended("end", SDL_SCANCODE_END, 0x4F),
        extended("page_down", SDL_SCANCODE_PAGEDOWN, 0x51),
        extended("up", SDL_SCANCODE_UP, 0x48),
        extended("left", SDL_SCANCODE_LEFT, 0x4B),
        extended("down", SDL_SCANCODE_DOWN, 0x50),
        extended("right", SDL_SCANCODE_RIGHT, 0x4D),
        // The keypad.
        plain("num_lock", SDL_SCANCODE_NUMLOCKCLEAR, 0x45),
        extended("keypad_divide", SDL_SCANCODE_KP_DIVIDE, 0x35),
        plain("keypad_multiply", SDL_SCANCODE_KP_MULTIPLY, 0x37),
        plain("keypad_minus", SDL_SCANCODE_KP_MINUS, 0x4A),
        plain("keypad_7", SDL_SCANCODE_KP_7, 0x47),
        plain("keypad_8", SDL_SCANCODE_KP_8, 0x48),
        plain("keypad_9", SDL_SCANCODE_KP_9, 0x49),
        plain("keypad_plus", SDL_SCANCODE_KP_PLUS, 0x4E),
        plain("keypad_4", SDL_SCANCODE_KP_4, 0x4B),
        plain("keypad_5", SDL_SCANCODE_KP_5, 0x4C),
        plain("keypad_6", SDL_SCANCODE_KP_6, 0x4D),
        plain("keypad_1", SDL_SCANCODE_KP_1, 0x4F),
        plain("keypad_2", SDL_SCANCODE_KP_2, 0x50),
        plain("keypad_3", SDL_SCANCODE_KP_3, 0x51),
        extended("keypad_enter", SDL_SCANCODE_KP_ENTER, 0x1C),
        plain("keypad_0", SDL_SCANCODE_KP_0, 0x52),
        plain("keypad_period", SDL_SCANCODE_KP_PERIOD, 0x53),
    };
    return keys;
}

// An empty fixture that only carries the parameter type. The plain TEST further down can use the
// same suite name because the parameterised tests are registered with a prefix, as
// Table/Keyboard105.
class Keyboard105 : public testing::TestWithParam<KeyBytes> {};

TEST_P(Keyboard105, SendsItsScanCodes) {
    const KeyBytes& k = GetParam();
    auto key = pc::key_for(k.host);
    // An ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(pc::make_code(*key), k.make);
    // For Pause this demands an empty result: a stray break byte would fail here.
    EXPECT_EQ(pc::break_code(*key), k.brk);
}

// Makes one test for each row, named after it, such as Table/Keyboard105.SendsItsScanCodes/escape,
// so a wrong code is reported by key and the other rows still run.
INSTANTIATE_TEST_SUITE_P(Table, Keyboard105, testing::ValuesIn(keyboard_105()),
                         [](const testing::TestParamInfo<KeyBytes>& info) {
                             return std::string(info.param.name);
                         });

// The byte comparison cannot tell whether two host keys share one pc::Key when their rows expect
// the same bytes, nor whether a row is missing from the table. This test looks for both.
TEST(Keyboard105, IsAHundredAndFiveDifferentKeys) {
    std::vector<pc::Key> seen;
    for (const KeyBytes& k : keyboard_105()) {
        auto key = pc::key_for(k.host);
        ASSERT_TRUE(key) << k.name;
        // A duplicate is reported but still added below, so the search goes on and names every
        // later clash as well.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), *key), 0) << k.name;
        seen.push_back(*key);
    }
    // This counts rows, not distinct keys, since duplicates are added too; it is the check inside
    // the loop that makes the 105 different.
    EXPECT_EQ(seen.size(), 105u);
}

// Two empty optionals would also compare equal, so this relies on the table, where the "hash" row
// shows that SDL_SCANCODE_NONUSHASH has a key and sends 2B.
TEST(HostKeys, TheUsBackslashIsTheIsoHashKey) {
    // One key to the PC, wherever the keyboard has it.
    EXPECT_EQ(pc::key_for(SDL_SCANCODE_BACKSLASH), pc::key_for(SDL_SCANCODE_NONUSHASH));
}

// key_for answers such a key with an empty optional, not with some default key. The list mixes the
// unknown code, F13 and F24 from beyond F12, media keys, and a keypad and a language key that the
// 105-key table lacks.
TEST(HostKeys, KeysAPcKeyboardDidNotHaveSendNothing) {
    for (SDL_Scancode c : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_F13, SDL_SCANCODE_F24,
                           SDL_SCANCODE_MUTE, SDL_SCANCODE_VOLUMEUP, SDL_SCANCODE_AUDIONEXT,
                           SDL_SCANCODE_KP_EQUALS, SDL_SCANCODE_LANG1})
        EXPECT_FALSE(pc::key_for(c)) << int(c);
}

} // namespace
