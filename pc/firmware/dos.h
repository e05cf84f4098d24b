// DOS, interrupt 0x21: the time of day.
#pragma once
#include <cstdint>

#include "platform/dpmi.h"

namespace pc {

class Board;

void dos_interrupt(Board& m, RealModeRegs& r);

// Hundredths of a second since midnight at machine time `now`.
uint32_t dos_time_of_day(const Board& m);

} // namespace pc
