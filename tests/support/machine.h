// The process-wide machine and the ports of its devices, for tests that drive
// the virtual PC the way a program would: through port accesses and the
// machine's own memory, with no library in between.
#pragma once
#include <cstdint>

#include "pc/devices/keyboard_controller.h"
#include "pc/devices/pic.h"
#include "pc/machine/machine.h"
#include "platform/vga.h"

namespace test {

inline pc::Machine& machine() {
    return pc::Machine::get();
}
inline pc::Vga& vga() {
    return machine().vga();
}

// The ports by the names the tests use, each the device's own constant.
namespace port {
constexpr uint16_t pic_command = pc::Pic::command_port;
constexpr uint16_t keyboard_data = pc::KeyboardController::data_port;
constexpr uint16_t system_control = pc::KeyboardController::port_b_port;
constexpr uint16_t sequencer_index = pc::vga::port::seq_index;
constexpr uint16_t dac_read_index = pc::vga::port::dac_read_index;
constexpr uint16_t dac_write_index = pc::vga::port::dac_write_index;
constexpr uint16_t dac_data = pc::vga::port::dac_data;
constexpr uint16_t graphics_index = pc::vga::port::gc_index;
constexpr uint16_t crtc_index = pc::vga::port::crtc_index;
constexpr uint16_t input_status_1 = pc::vga::port::input_status_1;
} // namespace port

constexpr uint8_t end_of_interrupt = pc::Pic::end_of_interrupt;
constexpr uint8_t vertical_retrace_bit = pc::vga::input_status::vertical_retrace;

// An indexed register written as one 16-bit output: index low, value high.
inline void write_indexed(uint16_t index_port, uint8_t index, uint8_t value) {
    machine().out16(index_port, uint16_t(value << 8 | index));
}

// Lets a retrace under way pass, then waits for the start of the next, as a
// program's wait loop does on input status 1.
void wait_for_retrace();

// Loads DAC entry `entry` with 6-bit components through the write index.
void set_dac_entry(uint8_t entry, uint8_t red, uint8_t green, uint8_t blue);

// Points the CRTC start address at `start` (bytes into each plane).
void set_start_address(uint16_t start);

} // namespace test
