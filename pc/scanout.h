// Scan-out: the picture the CRT controller would send to the monitor, read
// from video memory through the DAC with the geometry the registers give.
#pragma once
#include "pc/front_end.h"
#include "pc/vga.h"

namespace pc {

// Fills out's size, pixels and palette for the given latched start address.
void compose_frame(const Vga& vga, uint32_t start_address, Frame& out);

} // namespace pc
