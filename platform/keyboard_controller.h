// The keyboard controller's ports: scan-code bytes arrive at port 0x60;
// port 0x61 is system control port B, whose bit 7 a handler pulses to
// acknowledge the keyboard; 0x64 the controller's status.
#pragma once
#include <cstdint>

namespace pc::keyboard_controller {

// 0x60 to 0x64, of which 0x62 and 0x63 answer nothing.
constexpr uint16_t first_port = 0x60, port_count = 5;
constexpr uint16_t data_port = 0x60;
constexpr uint16_t port_b = 0x61;            // system control port B
constexpr uint16_t status_port = 0x64;       // read; commands when written
constexpr uint8_t port_b_acknowledge = 0x80; // pulsed to take the byte
// Status bits: the system flag and the unlocked keyboard are always set.
constexpr uint8_t status_idle = 0x1C, status_output_full = 0x01;

} // namespace pc::keyboard_controller
