#include "tests/support/unchained_mode.h"

#include "pc/machine/machine.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"

namespace test {

namespace {

namespace sequencer {
constexpr uint8_t reset = 0x00, map_mask = 0x02, memory_mode = 0x04;
constexpr uint8_t running = 0x03, synchronous_reset = 0x01, unchained = 0x06;
} // namespace sequencer

constexpr uint8_t crtc_vertical_retrace_end = 0x11, crtc_write_protect = 0x80;
constexpr uint16_t misc_output_write = 0x3C2;
constexpr uint8_t clock_25_negative_syncs = 0xE3;

} // namespace

void set_unchained_320x240() {
    set_bios_mode(0x13);
    write_indexed(port::sequencer_index, sequencer::memory_mode, sequencer::unchained);
    write_indexed(port::sequencer_index, sequencer::reset, sequencer::synchronous_reset);
    machine().out8(misc_output_write, clock_25_negative_syncs);
    write_indexed(port::sequencer_index, sequencer::reset, sequencer::running);
    // Registers 0-7 are write-protected until bit 7 of register 0x11 is cleared.
    write_indexed(port::crtc_index, crtc_vertical_retrace_end, 0x2C);
    const uint8_t registers[][2] = {
        {0x06, 0x0D}, // vertical total: 527 lines with the overflow bits
        {0x07, 0x3E}, // overflow
        {0x10, 0xEA}, // vertical retrace start: line 490
        {0x12, 0xDF}, // vertical display end: 480 lines
        {0x14, 0x00}, // underline location: doubleword mode off
        {0x15, 0xE7}, // vertical blank start
        {0x16, 0x06}, // vertical blank end
        {0x17, 0xE3}, // mode control: byte mode
        {0x11, uint8_t(0x2C | crtc_write_protect)}, // retrace end: line 492, protected again
    };
    for (const auto& r : registers) write_indexed(port::crtc_index, r[0], r[1]);
}

void put_unchained_pixel(uint32_t page_start, uint32_t x, uint32_t y, uint8_t colour) {
    write_indexed(port::sequencer_index, sequencer::map_mask, uint8_t(1u << (x & 3)));
    machine().write8(pc::Machine::vga_window + page_start + y * unchained_row_bytes + x / 4,
                     colour);
}

} // namespace test
