// The BIOS's keyboard handling: the IRQ 1 handler that owns vector 9 until a
// program replaces it, and the state it keeps in the BIOS data area (the
// keyboard buffer and the shift flags), where a program can see it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/bios_data_area.h"

namespace pc {

class Board;

// The keyboard part of the data area as the BIOS leaves it at start: an empty
// 16-word buffer, no shift or lock states. The handler serves the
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
