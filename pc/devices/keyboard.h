// The keyboard itself: key presses and releases become scan-code set 1 bytes
// for the keyboard controller. A window front end names host keys by `Key`
// and calls press / release; the keyboard repeats the make code of the key
// pressed last while it is held (typematic), on the machine's clock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/core/clock.h"

namespace pc {

class KeyboardController;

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

// The bytes one key event sends.
std::vector<uint8_t> make_code(Key k);
std::vector<uint8_t> break_code(Key k);

class Keyboard {
  public:
    // Typematic timing as the keyboard has it from power-on: 500 ms until the
    // first repeat, then 10.9 repeats a second.
    static constexpr Picoseconds typematic_delay = 500'000'000'000;
    static constexpr Picoseconds typematic_period = 91'743'119'266;
    // The keyboard's own buffer: repeats are dropped while this many bytes
    // wait for the controller, as a slow program on a real PC loses them.
    static constexpr size_t buffer_bytes = 16;

    Keyboard(KeyboardController& controller, const Clock& clock)
        : controller_(controller), clock_(clock) {}

    // A key goes down: its make code, and it becomes the key that repeats.
    // Pressing a key that is already down counts as one repeat.
    void press(Key k);
    // A key comes up: its break code; if it was repeating, repeating stops.
    void release(Key k);
    // One typematic repeat of a held key, for a front end that takes the
    // host's own key repeat instead of the keyboard's timing.
    void repeat(Key k);
    // Sends the typematic repeats that are due by the machine's clock.
    void run_typematic();

    bool is_down(Key k) const;
    bool repeating() const { return repeating_; }

    // Told every byte the keyboard sends, as it sends it: a front end's
    // record of the session.
    void watch(std::function<void(uint8_t)> sent) { watcher_ = std::move(sent); }

  private:
    void send(const std::vector<uint8_t>& bytes);

    KeyboardController& controller_;
    const Clock& clock_;
    std::vector<Key> down_;
    bool repeating_ = false;
    Key repeat_key_ = Key::escape;
    Picoseconds next_repeat_ = 0;
    std::function<void(uint8_t)> watcher_;
};

} // namespace pc
