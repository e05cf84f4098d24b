// Real-mode calls into the machine's firmware, as a program makes them through
// its DPMI host: a software interrupt with a register record, and the video
// BIOS's mode set.
#pragma once
#include <cstdint>

#include "pc/machine/machine.h"
#include "platform/dpmi.h"

namespace test {

// A register record with these 16-bit registers loaded, the rest zero.
pc::RealModeRegs regs16(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                        uint16_t es = 0);

// Interrupt `number` with `regs`; the registers it returns.
pc::RealModeRegs real_mode_call(uint8_t number, pc::RealModeRegs regs);
// The same with only AX loaded.
pc::RealModeRegs real_mode_call(uint8_t number, uint16_t ax);

// Interrupt 0x10, function 0: the BIOS sets `mode` and clears the screen.
void set_bios_mode(uint8_t mode);

} // namespace test
