// The CRT controller's registers decoded once into plain numbers: the raster
// the timing runs on and the picture the scan-out reads, with the fields
// spread over several registers (the overflow bits, the clock select) put
// together. Timing, scan-out, the machine and the tests all read this record.
#pragma once
#include <cstdint>

namespace pc {

class Vga;

struct CrtcFields {
    // The dot clock and the horizontal raster.
    uint32_t dot_clock_hz = 0;    // after the clock select and the halving bit
    uint32_t character_width = 0; // dots per character clock: 8 or 9
    uint32_t dots_per_line = 0;   // horizontal total in dots
    uint32_t display_clocks = 0;  // character clocks of picture per line (display end + 1)

    // The vertical raster, in scan lines from the top of the frame.
    uint32_t total_lines = 0;   // vertical total + 2
    uint32_t display_lines = 0; // vertical display end + 1
    uint32_t retrace_start = 0; // first line of the vertical retrace
    uint32_t retrace_end = 0;   // first line after it

    // Rows of the picture and where they are in memory.
    bool double_scan = false;
    uint32_t lines_per_row = 0; // maximum scan line + 1, doubled by the double scan
    uint32_t address_step = 0; // plane bytes per character clock: 1 byte, 2 word, 4 doubleword mode
    uint32_t row_pitch = 0;    // character clocks from one row's start to the next (offset x 2)
    uint32_t start_address = 0; // the first row's memory address, as the registers hold it now
};

CrtcFields decode_crtc(const Vga& vga);

} // namespace pc
