// The BIOS data area at 0x400: where the BIOS keeps the state a program may
// read (the video mode, the screen's size, the cursors, the keyboard buffer
// and the shift states), by linear address.
#pragma once
#include <cstdint>

namespace pc::bios_data {

constexpr uint32_t base = 0x400; // the buffer pointers below are offsets from here

// Keyboard.
constexpr uint32_t shift_flags = 0x417;     // the bits of shift_bits below
constexpr uint32_t shift_flags_2 = 0x418;   // the bits of shift_2_bits below
constexpr uint32_t buffer_head = 0x41A;     // word: offset of the oldest word
constexpr uint32_t buffer_tail = 0x41C;     // word: offset where the next word goes
constexpr uint32_t keyboard_buffer = 0x41E; // the 16 words of the buffer as the BIOS sets it up
constexpr uint32_t keyboard_buffer_end = 0x43E;
constexpr uint32_t buffer_start = 0x480;    // word: offset of the buffer
constexpr uint32_t buffer_end = 0x482;      // word: offset just past it
constexpr uint32_t keyboard_status = 0x496; // the bits of status_bits below

// Video.
constexpr uint32_t video_mode = 0x449;
constexpr uint32_t columns = 0x44A;          // word: text columns
constexpr uint32_t page_size = 0x44C;        // word: bytes of one display page
constexpr uint32_t page_offset = 0x44E;      // word: the active page's offset in video memory
constexpr uint32_t cursor_positions = 0x450; // a column byte, then a row byte, per page
constexpr uint32_t pages = 8;
constexpr uint32_t cursor_column(uint32_t page) {
    return cursor_positions + 2 * page;
}
constexpr uint32_t cursor_row(uint32_t page) {
    return cursor_positions + 2 * page + 1;
}
constexpr uint32_t cursor_positions_end = cursor_positions + 2 * pages;
constexpr uint32_t active_page = 0x462;
constexpr uint32_t rows_less_one = 0x484; // text rows - 1

// The bits of shift_flags.
namespace shift_bits {
constexpr uint8_t right_shift = 0x01, left_shift = 0x02, ctrl = 0x04, alt = 0x08;
constexpr uint8_t scroll_lock = 0x10, num_lock = 0x20, caps_lock = 0x40, insert_on = 0x80;
constexpr uint8_t toggles = scroll_lock | num_lock | caps_lock | insert_on;
} // namespace shift_bits
// The bits of shift_flags_2: the left-hand modifiers, the pause, and which
// lock keys are held down (the same bits as their states in shift_flags).
namespace shift_2_bits {
constexpr uint8_t left_ctrl = 0x01, left_alt = 0x02, paused = 0x08;
} // namespace shift_2_bits
// The bits of keyboard_status.
namespace status_bits {
constexpr uint8_t after_e1 = 0x01, after_e0 = 0x02, right_ctrl = 0x04, right_alt = 0x08;
constexpr uint8_t enhanced = 0x10; // a 102-key keyboard
} // namespace status_bits

} // namespace pc::bios_data
