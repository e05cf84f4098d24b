// The one decode of the CRTC (and the clock bits around it) into numbers,
// against register settings worked out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "pc/devices/vga/crtc_decode.h"
#include "pc/devices/vga/vga.h"
#include "platform/vga.h"

namespace {

namespace crtc = pc::vga::crtc;

struct DecodeCase {
    const char* name;
    // Bits 2 and 3 of misc pick the crystal: 0x63 and 0xE3 leave both clear for 25.175 MHz, 0x67
    // and 0xE7 set bit 2 for 28.322 MHz. In clocking_mode, bit 0 set means eight dots to a
    // character and clear means nine; bit 3 halves the dot clock.
    uint8_t misc, clocking_mode;
    // A register that a row leaves out keeps what a new Vga holds: the mode 13h row names no start
    // address and still expects 0.
    std::vector<std::pair<uint8_t, uint8_t>> crtc; // index, value
    pc::CrtcFields expected;
};

// Line numbers above 255 take bits 8 and 9 from the overflow register: its bits 0 and 5 for the
// total, 1 and 6 for the display end, 2 and 7 for the retrace start. In the Mode-X row 0x3E has
// bit 5 but not bit 0, so the total is 0x0D + 512 + 2 = 527, and the display end is 0xDF + 256 + 1
// = 480.
const DecodeCase cases[] = {
    {"mode 13h: bits 8 from the overflow, doubleword addressing",
     0x63,
     0x01,
     {{crtc::horizontal_total, 0x5F},
      {crtc::horizontal_display_end, 0x4F},
      {crtc::vertical_total, 0xBF},
      {crtc::overflow, 0x1F},
      {crtc::maximum_scan_line, 0x41},
      {crtc::vertical_retrace_start, 0x9C},
      {crtc::vertical_retrace_end, 0x8E},
      {crtc::vertical_display_end, 0x8F},
      {crtc::offset, 0x28},
      {crtc::underline_location, 0x40},
      {crtc::mode_control, 0xA3}},
     {25'175'000, 8, 800, 80, 449, 400, 412, 414, false, 2, 4, 80, 0}},
    {"320 x 240 Mode-X: a bit 9 without its bit 8, byte mode, page 1 shown",
     0xE3,
     0x01,
     {{crtc::horizontal_total, 0x5F},
      {crtc::horizontal_display_end, 0x4F},
      {crtc::vertical_total, 0x0D},
      {crtc::overflow, 0x3E},
      {crtc::maximum_scan_line, 0x41},
      {crtc::start_address_high, 0x4B},
      {crtc::start_address_low, 0x00},
      {crtc::vertical_retrace_start, 0xEA},
      {crtc::vertical_retrace_end, 0xAC},
      {crtc::vertical_display_end, 0xDF},
      {crtc::offset, 0x28},
      {crtc::underline_location, 0x00},
      {crtc::mode_control, 0xE3}},
     {25'175'000, 8, 800, 80, 527, 480, 490, 492, false, 2, 1, 80, 19200}},
    {"bits 9 alone, double scan, halved 28 MHz clock, retrace end wrapping",
     0xE7,
     0x09,
     {{crtc::horizontal_total, 0x6B},
      {crtc::horizontal_display_end, 0x59},
      {crtc::vertical_total, 0x20},
      {crtc::overflow, 0xE1},
      {crtc::maximum_scan_line, 0x83},
      {crtc::start_address_high, 0xFF},
      {crtc::start_address_low, 0xFE},
      {crtc::vertical_retrace_start, 0x30},
      {crtc::vertical_retrace_end, 0x00}, // the same low bits as the start: 16 lines
      {crtc::vertical_display_end, 0x10},
      {crtc::offset, 0x5A},
      {crtc::underline_location, 0x40},
      {crtc::mode_control, 0xE3}},
     {14'161'000, 8, 896, 90, 802, 529, 560, 576, true, 8, 4, 180, 0xFFFE}},
    {"80 x 25 text: nine-dot characters, word mode",
     0x67,
     0x00,
     {{crtc::horizontal_total, 0x5F},
      {crtc::horizontal_display_end, 0x4F},
      {crtc::vertical_total, 0xBF},
      {crtc::overflow, 0x1F},
      {crtc::maximum_scan_line, 0x4F},
      {crtc::vertical_retrace_start, 0x9C},
      {crtc::vertical_retrace_end, 0x8E},
      {crtc::vertical_display_end, 0x8F},
      {crtc::offset, 0x28},
      {crtc::underline_location, 0x1F},
      {crtc::mode_control, 0xA3}},
     {28'322'000, 9, 900, 80, 449, 400, 412, 414, false, 16, 2, 80, 0}},
};

TEST(CrtcDecode, FieldsFromTheRegisters) {
    for (const DecodeCase& c : cases) {
        auto vga = std::make_unique<pc::Vga>();
        vga->set_misc_output(c.misc);
        vga->set_sequencer(pc::vga::seq::clocking_mode, c.clocking_mode);
        for (auto [index, value] : c.crtc) vga->set_crtc(index, value);
        const pc::CrtcFields f = pc::decode_crtc(*vga);
        const pc::CrtcFields& e = c.expected;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.dot_clock_hz, e.dot_clock_hz);
        EXPECT_EQ(f.character_width, e.character_width);
        // The horizontal total is held five characters short: 0x5F gives 95 + 5 = 100 characters,
        // which is 800 dots at eight each and 900 at nine.
        EXPECT_EQ(f.dots_per_line, e.dots_per_line);
        EXPECT_EQ(f.display_clocks, e.display_clocks);
        EXPECT_EQ(f.total_lines, e.total_lines);
        EXPECT_EQ(f.display_lines, e.display_lines);
        EXPECT_EQ(f.retrace_start, e.retrace_start);
        // The register holds just the low four bits of the end line, so the end is the next line
        // after the start that has them: 412 (0x19C) with 0xE gives 414, and 560 (0x230) with 0
        // gives 576.
        EXPECT_EQ(f.retrace_end, e.retrace_end);
        EXPECT_EQ(f.double_scan, e.double_scan);
        // Double scan counts into the height: 0x83 gives (3 + 1) * 2 = 8 lines.
        EXPECT_EQ(f.lines_per_row, e.lines_per_row);
        // Doubleword mode wins over byte mode: the third row sets both and steps by 4.
        EXPECT_EQ(f.address_step, e.address_step);
        EXPECT_EQ(f.row_pitch, e.row_pitch);
        EXPECT_EQ(f.start_address, e.start_address);
    }
}

} // namespace
