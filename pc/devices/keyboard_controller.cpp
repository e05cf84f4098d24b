/*
 * Answers the port accesses of the keyboard controller: writes change only port B, while reads
 * return the byte load_next put in place and whether it still waits.
 */
#include "pc/devices/keyboard_controller.h"

namespace pc {

void KeyboardController::out8(uint16_t port, uint8_t v) {
    if (port != port_b_port) return;
    if ((port_b_ & port_b_acknowledge) && !(v & port_b_acknowledge)) ++acknowledges_;
    port_b_ = v;
}

uint8_t KeyboardController::in8(uint16_t port) {
    switch (port) {
    // The read clears only the full flag; data_ stays, so reading again gives the same byte.
    case data_port: output_full_ = false; return data_;
    case port_b_port: return port_b_;
    case status_port:
        return output_full_ ? uint8_t(keyboard_controller::status_idle |
                                      keyboard_controller::status_output_full)
                            : keyboard_controller::status_idle;
    default: return 0xFF; // nothing drives the bus
    }
}

} // namespace pc
