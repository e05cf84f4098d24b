// Scan-out: the picture the CRT controller would send to the monitor, read
// from video memory through the DAC with the geometry the registers give.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/devices/vga/frame.h"
#include "pc/devices/vga/vga.h"

namespace pc {

// What the CRTC and the attribute/graphics controllers say about the visible
// picture. Only the 256-colour shift mode is shown; anything else composes as
// an empty picture.
struct ScanoutGeometry {
    bool colour256 = false;
    uint32_t width = 0;         // pixels per row: (horizontal display end + 1) x 4
    uint32_t height = 0;        // pixel rows: displayed scan lines / scan lines per row
    uint32_t scan_lines = 0;    // vertical display end + 1
    uint32_t lines_per_row = 0; // maximum scan line + 1, doubled by the double-scan bit
    uint32_t address_step = 0; // plane bytes per character clock: 1 byte, 2 word, 4 doubleword mode
    uint32_t row_pitch = 0;    // character clocks from one row's start to the next (offset x 2)

    static ScanoutGeometry from(const Vga& vga);
};

// Fills out's size, pixels and palette for the given latched start address.
// Over a picture of the same size that it composed (for a frame numbered
// other than 0), it writes only the rows that differ and lists them (see
// Frame::changed_rows).
void compose_frame(const Vga& vga, uint32_t start_address, Frame& out);

// The frame in host colours, as a window shows it: one 0x00RRGGBB word per
// pixel, rows `pitch` words apart in `out`.
void frame_to_xrgb(const Frame& frame, uint32_t* out, size_t pitch);

} // namespace pc
