// The system BIOS services: the equipment list (interrupt 0x11). The BIOS's
// keyboard handler has its own file.
#pragma once
#include "pc/registers.h"

namespace pc {

class Machine;

void equipment_list(Machine& m, RealModeRegs& r);

} // namespace pc
