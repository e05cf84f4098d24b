/*
 * Drives the video ports of the process-wide machine directly, polling input status for retrace,
 * loading DAC entries and moving the display start.
 */
#include "tests/support/machine.h"

namespace test {

void wait_for_retrace() {
    // Without this first loop, a call made during a retrace would return at once, partway through
    // it.
    while (machine().in8(port::input_status_1) & vertical_retrace_bit) {
    }
    while (!(machine().in8(port::input_status_1) & vertical_retrace_bit)) {
    }
}

void set_dac_entry(uint8_t entry, uint8_t red, uint8_t green, uint8_t blue) {
    machine().out8(port::dac_write_index, entry);
    machine().out8(port::dac_data, red);
    machine().out8(port::dac_data, green);
    machine().out8(port::dac_data, blue);
}

void set_start_address(uint16_t start) {
    write_indexed(port::crtc_index, pc::vga::crtc::start_address_high, uint8_t(start >> 8));
    write_indexed(port::crtc_index, pc::vga::crtc::start_address_low, uint8_t(start));
}

} // namespace test
