// The system BIOS services: the equipment list (interrupt 0x11). The BIOS's
// keyboard handler has its own file.
#pragma once
#include "platform/dpmi.h"

namespace pc {

class Board;

void equipment_list(Board& m, RealModeRegs& r);

} // namespace pc
