// The video BIOS, interrupt 0x10: mode sets as a VGA BIOS performs them.
#pragma once
#include <cstdint>

#include "platform/bios_services.h"
#include "platform/dpmi.h"

namespace pc {

class Board;

void video_bios(Board& m, RealModeRegs& r);

// Loads the registers, clears video memory and loads the DAC for a BIOS mode
// (0x01, 0x03 or 0x13); false for a mode this BIOS does not offer.
bool set_video_mode(Board& m, uint8_t mode);

inline bool is_text_mode(uint8_t mode) {
    return mode <= bios_mode::text_80x25 || mode == bios_mode::monochrome_text;
}

} // namespace pc
