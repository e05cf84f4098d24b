// The 320 x 240 unchained 256-colour mode programmed by hand from BIOS mode
// 0x13, as programs of the time did: chain-4 off, the 25 MHz clock with
// negative syncs, and a 527-line frame of 480 scan lines shown double (the
// registers of the platform's table of tweaked modes, platform/vga_modes.h).
// Rows are 80 bytes a plane, so a page is 19200 bytes.
#pragma once
#include <cstdint>

namespace test {

constexpr uint32_t unchained_row_bytes = 80;
constexpr uint32_t unchained_page_bytes = unchained_row_bytes * 240;

void set_unchained_320x240();
// Any of the platform's tweaked modes the same way, by its place in the
// table (pc::vga::tweaked_modes: 0 is 320 x 200, 6 is 360 x 480).
void set_tweaked_mode(int index);

// Pixel (x, y) of the page at `page_start`, stored through the Map Mask and
// the VGA window.
void put_unchained_pixel(uint32_t page_start, uint32_t x, uint32_t y, uint8_t colour);

} // namespace test
