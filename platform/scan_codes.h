// The keyboard's scan codes (set 1, as the keyboard controller hands them
// on): every key's make code by its place on the keyboard, the prefix bytes
// and the break bit. The keyboard sends them; the BIOS's handler and the
// library's read them.
#pragma once
#include <cstdint>

namespace pc {

// A key by its place on a 102-key keyboard. The value is the key's make code,
// with 0xE0 in the high byte for the keys that send an 0xE0 prefix.
// clang-format off
enum class Key : uint16_t {
    escape = 0x01,
    digit_1 = 0x02, digit_2, digit_3, digit_4, digit_5, digit_6, digit_7, digit_8, digit_9,
    digit_0,
    minus = 0x0C, equals, backspace, tab,
    q = 0x10, w, e, r, t, y, u, i, o, p, left_bracket, right_bracket, enter, left_ctrl,
    a = 0x1E, s, d, f, g, h, j, k, l, semicolon, apostrophe, grave, left_shift, backslash,
    z = 0x2C, x, c, v, b, n, m, comma, period, slash, right_shift, keypad_multiply, left_alt,
    space, caps_lock,
    f1 = 0x3B, f2, f3, f4, f5, f6, f7, f8, f9, f10, num_lock, scroll_lock,
    keypad_7 = 0x47, keypad_8, keypad_9, keypad_minus, keypad_4, keypad_5, keypad_6,
    keypad_plus, keypad_1, keypad_2, keypad_3, keypad_0, keypad_period,
    international = 0x56, // the 102nd key, beside left Shift
    f11 = 0x57, f12,

    keypad_enter = 0xE01C,
    right_ctrl = 0xE01D,
    keypad_divide = 0xE035,
    print_screen = 0xE037,
    right_alt = 0xE038,
    home = 0xE047, up, page_up,
    left = 0xE04B,
    right = 0xE04D,
    end = 0xE04F, down, page_down, insert, delete_key,
    left_system = 0xE05B, right_system, menu,

    // Sends 0xE1 0x1D 0x45 0xE1 0x9D 0xC5 on press and nothing on release.
    pause = 0xE11D,
};
// clang-format on

// The bytes around a make code.
namespace scan {
constexpr uint8_t extended_prefix = 0xE0; // before the make and break of the grey keys
constexpr uint8_t pause_prefix = 0xE1;    // before the Pause key's two codes
constexpr uint8_t break_bit = 0x80;       // a break is the make code with bit 7 set
constexpr uint8_t code_bits = 0x7F;
// Print Screen's fake Shift: a make of left Shift behind the prefix, which
// old software that ignores the prefix reads as Shift and keypad '*'.
constexpr uint8_t fake_shift = 0x2A;
} // namespace scan

// A key's make code without its prefix, and the prefix (0 for none).
constexpr uint8_t code_of(Key k) {
    return uint8_t(k);
}
constexpr uint8_t prefix_of(Key k) {
    return uint8_t(uint16_t(k) >> 8);
}

} // namespace pc
