// The system BIOS services: the equipment list (interrupt 0x11) and the
// keyboard handler that owns vector 9 until a program replaces it.
#pragma once
#include "pc/registers.h"

namespace pc {

class Machine;

void equipment_list(Machine& m, RealModeRegs& r);

// The BIOS's IRQ 1 handler: reads the byte from port 0x60 and acknowledges.
void bios_keyboard_handler();

} // namespace pc
