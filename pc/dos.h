// DOS, interrupt 0x21: the time of day.
#pragma once
#include <cstdint>

#include "pc/registers.h"

namespace pc {

class Machine;

void dos_interrupt(Machine& m, RealModeRegs& r);

// Hundredths of a second since midnight at machine time `now`.
uint32_t dos_time_of_day(const Machine& m);

} // namespace pc
