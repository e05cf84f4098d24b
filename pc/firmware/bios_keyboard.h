// The BIOS's keyboard handling: the IRQ 1 handler that owns vector 9 until a
// program replaces it, and the state it keeps in the BIOS data area (the
// keyboard buffer and the shift flags), where a program can see it.
#pragma once
#include <cstdint>
#include <vector>

namespace pc {

class Board;

// Addresses in the BIOS data area.
namespace bios_data {
constexpr uint32_t shift_flags =
    0x417; // 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt, 4-7 locks, Insert
constexpr uint32_t shift_flags_2 = 0x418; // 0 left Ctrl, 1 left Alt, 3 paused, 4-7 lock keys held
constexpr uint32_t buffer_head = 0x41A;   // offset from 0x400 of the oldest word
constexpr uint32_t buffer_tail = 0x41C;   // offset from 0x400 where the next word goes
constexpr uint32_t buffer_start = 0x480;  // offset from 0x400 of the buffer (0x1E)
constexpr uint32_t buffer_end = 0x482;    // offset from 0x400 just past it (0x3E)
constexpr uint32_t keyboard_status =
    0x496; // 0 after 0xE1, 1 after 0xE0, 2 right Ctrl, 3 right Alt, 4 102 keys
} // namespace bios_data

// The keyboard part of the data area as the BIOS leaves it at start: an empty
// 16-word buffer at 0x41E, no shift or lock states. The handler serves the
// board last reset.
void bios_keyboard_reset(Board& m);

// The BIOS's IRQ 1 handler: reads the byte from port 0x60, updates the shift
// flags or puts the key's ASCII and scan code into the buffer, acknowledges
// the keyboard and ends the interrupt.
void bios_keyboard_handler();

// The words waiting in the buffer, oldest first: scan code in the high byte,
// ASCII (0 for none, 0xE0 for the grey keys) in the low byte.
std::vector<uint16_t> bios_keyboard_buffer(const Board& m);

} // namespace pc
