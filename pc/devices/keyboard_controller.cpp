#include "pc/devices/keyboard_controller.h"

namespace pc {

void KeyboardController::out8(uint16_t port, uint8_t v) {
    if (port != 0x61) return;
    if ((port_b_ & 0x80) && !(v & 0x80)) ++acknowledges_;
    port_b_ = v;
}

uint8_t KeyboardController::in8(uint16_t port) {
    switch (port) {
    case 0x60:
        output_full_ = false;
        return data_;
    case 0x61: return port_b_;
    case 0x64: return uint8_t(output_full_ ? 0x1D : 0x1C); // system flag, unlocked, output buffer
    default: return 0xFF;
    }
}

} // namespace pc
