#include "tests/support/unchained_mode.h"

#include "pc/machine/machine.h"
#include "platform/bios_services.h"
#include "platform/vga_modes.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"

namespace test {

namespace {

namespace seq = pc::vga::seq;
namespace crtc = pc::vga::crtc;

// Chain-4 off and odd/even off: each plane addressed on its own.
constexpr uint8_t unchained = seq::extended_memory | seq::odd_even_off;

} // namespace

void set_unchained_320x240() {
    static_assert(pc::vga::tweaked_modes[1].width == 320 &&
                  pc::vga::tweaked_modes[1].height == 240);
    set_tweaked_mode(1);
}

void set_tweaked_mode(int index) {
    const pc::vga::TweakedMode& mode = pc::vga::tweaked_modes[index];
    set_bios_mode(pc::bios_mode::graphics_256);
    write_indexed(port::sequencer_index, seq::memory_mode, unchained);
    // The clock changes only while the sequencer is held in reset.
    write_indexed(port::sequencer_index, seq::reset, seq::asynchronous_run);
    machine().out8(pc::vga::port::misc_output, mode.misc);
    write_indexed(port::sequencer_index, seq::reset, seq::running);
    // Registers 0-7 are write-protected until bit 7 of the retrace end is
    // cleared; the table's own retrace end, later in it, protects them again.
    write_indexed(port::crtc_index, crtc::vertical_retrace_end,
                  uint8_t(test::vga().crtc(crtc::vertical_retrace_end) & ~crtc::protect_0_7));
    for (const pc::vga::CrtcSetting& r : mode.crtc)
        write_indexed(port::crtc_index, r.index, r.value);
}

void put_unchained_pixel(uint32_t page_start, uint32_t x, uint32_t y, uint8_t colour) {
    write_indexed(port::sequencer_index, seq::map_mask, uint8_t(1u << (x & 3)));
    machine().write8(pc::Machine::vga_window + page_start + y * unchained_row_bytes + x / 4,
                     colour);
}

} // namespace test
