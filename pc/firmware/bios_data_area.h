// The BIOS data area at 0x400: where the BIOS keeps the state a program may
// read (the video mode, the screen's size, the cursors, the keyboard buffer
// and the shift states), by linear address.
#pragma once
#include <cstdint>

namespace pc::bios_data {

constexpr uint32_t base = 0x400; // the buffer pointers below are offsets from here

// Keyboard.
constexpr uint32_t shift_flags =
    0x417; // 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt, 4-7 locks, Insert
constexpr uint32_t shift_flags_2 = 0x418;   // 0 left Ctrl, 1 left Alt, 3 paused, 4-7 lock keys held
constexpr uint32_t buffer_head = 0x41A;     // word: offset of the oldest word
constexpr uint32_t buffer_tail = 0x41C;     // word: offset where the next word goes
constexpr uint32_t keyboard_buffer = 0x41E; // the 16 words of the buffer as the BIOS sets it up
constexpr uint32_t keyboard_buffer_end = 0x43E;
constexpr uint32_t buffer_start = 0x480; // word: offset of the buffer
constexpr uint32_t buffer_end = 0x482;   // word: offset just past it
constexpr uint32_t keyboard_status =
    0x496; // 0 after 0xE1, 1 after 0xE0, 2 right Ctrl, 3 right Alt, 4 102 keys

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

} // namespace pc::bios_data
