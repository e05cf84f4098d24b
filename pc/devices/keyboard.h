// The keyboard itself: key presses and releases become scan-code set 1 bytes
// for the keyboard controller. A window front end names host keys by `Key`
// and calls press / release; the keyboard repeats the make code of the key
// pressed last while it is held (typematic), on the machine's clock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "pc/core/clock.h"
#include "platform/scan_codes.h"

namespace pc {

class KeyboardController;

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

    // From now on the bytes wait in the keyboard's own buffer until the
    // machine takes them (take_held), instead of going to the controller as
    // they come: a machine recording its input lets them go at frame starts
    // only, the one point of a frame where a replay gives them back.
    void hold_bytes() { holds_ = true; }
    std::vector<uint8_t> take_held() { return std::exchange(held_, {}); }

  private:
    void send(const std::vector<uint8_t>& bytes);

    KeyboardController& controller_;
    const Clock& clock_;
    std::vector<Key> down_;
    bool repeating_ = false;
    Key repeat_key_ = Key::escape;
    Picoseconds next_repeat_ = 0;
    bool holds_ = false;
    std::vector<uint8_t> held_;
};

} // namespace pc
