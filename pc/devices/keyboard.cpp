#include "pc/devices/keyboard.h"

#include <algorithm>

#include "pc/devices/keyboard_controller.h"

namespace pc {

std::vector<uint8_t> make_code(Key k) {
    switch (k) {
    case Key::pause:
        return {scan::pause_prefix,
                code_of(Key::left_ctrl),
                code_of(Key::num_lock),
                scan::pause_prefix,
                uint8_t(code_of(Key::left_ctrl) | scan::break_bit),
                uint8_t(code_of(Key::num_lock) | scan::break_bit)};
    // Print Screen comes with a fake left Shift, so that old software that
    // ignores the prefix reads Shift and keypad '*'.
    case Key::print_screen:
        return {scan::extended_prefix, scan::fake_shift, scan::extended_prefix,
                code_of(Key::print_screen)};
    default: break;
    }
    if (prefix_of(k)) return {prefix_of(k), code_of(k)};
    return {code_of(k)};
}

std::vector<uint8_t> break_code(Key k) {
    switch (k) {
    case Key::pause: return {};
    case Key::print_screen:
        return {scan::extended_prefix, uint8_t(code_of(Key::print_screen) | scan::break_bit),
                scan::extended_prefix, uint8_t(scan::fake_shift | scan::break_bit)};
    default: break;
    }
    if (prefix_of(k)) return {prefix_of(k), uint8_t(code_of(k) | scan::break_bit)};
    return {uint8_t(code_of(k) | scan::break_bit)};
}

bool Keyboard::is_down(Key k) const {
    return std::find(down_.begin(), down_.end(), k) != down_.end();
}

void Keyboard::send(const std::vector<uint8_t>& bytes) {
    if (holds_) {
        held_.insert(held_.end(), bytes.begin(), bytes.end());
        return;
    }
    for (uint8_t b : bytes) controller_.feed(b);
}

void Keyboard::press(Key k) {
    if (is_down(k)) {
        repeat(k);
        return;
    }
    send(make_code(k));
    // Pause has no break code and does not repeat: the keyboard forgets it.
    if (k == Key::pause) return;
    down_.push_back(k);
    repeating_ = true;
    repeat_key_ = k;
    next_repeat_ = clock_.now() + typematic_delay;
}

void Keyboard::release(Key k) {
    auto it = std::find(down_.begin(), down_.end(), k);
    if (it == down_.end()) return;
    down_.erase(it);
    send(break_code(k));
    // Only the key pressed last repeats; keys still held do not take over.
    if (repeating_ && repeat_key_ == k) repeating_ = false;
}

void Keyboard::repeat(Key k) {
    if (!is_down(k) || controller_.pending() + held_.size() >= buffer_bytes) return;
    send(make_code(k));
}

void Keyboard::run_typematic() {
    Picoseconds now = clock_.now();
    if (!repeating_ || next_repeat_ > now) return;
    int64_t due = (now - next_repeat_) / typematic_period + 1;
    // After a long wait only a buffer's worth of repeats could be kept anyway.
    for (int64_t i = 0; i < std::min<int64_t>(due, buffer_bytes); ++i) repeat(repeat_key_);
    next_repeat_ += due * typematic_period;
}

} // namespace pc
