/*
 * Keeps the mask and in-service bits that decide whether an IRQ may be taken: can_raise tests
 * them, and end-of-interrupt commands written to the command port clear what raise set.
 */
#include "pc/devices/pic.h"

namespace pc {

void Pic::out8(uint16_t port, uint8_t v) {
    if (port == mask_port) {
        mask_ = v;
        return;
    }
    if (port != command_port) return;
    if ((v & pic::command_kind) == pic::ocw3) { // what a read of the command port returns
        if (v & pic::ocw3_read_register) read_isr_ = v & pic::ocw3_in_service;
        return;
    }
    if ((v & pic::command_kind) != pic::ocw2) return; // initialisation words are not modelled
    if (v == end_of_interrupt) {
        // The lowest set bit has the highest priority: with 0x0A in service, bit 1 is cleared and
        // bit 3 stays.
        for (int i = 0; i < 8; ++i) {
            if (in_service_ & (1u << i)) {
                in_service_ &= uint8_t(~(1u << i));
                break;
            }
        }
        ++eoi_count_;
    } else if ((v & pic::specific_eoi_bits) == pic::specific_eoi) {
        in_service_ &= uint8_t(~(1u << (v & pic::eoi_level)));
        ++eoi_count_;
    }
}

uint8_t Pic::in8(uint16_t port) {
    if (port == mask_port) return mask_;
    return read_isr_ ? in_service_ : 0;
}

bool Pic::can_raise(int irq) const {
    if (mask_ & (1u << irq)) return false;
    // For IRQ 3 this is 0x0F, levels 0 to 3.
    uint8_t higher_or_equal = uint8_t((1u << (irq + 1)) - 1);
    return (in_service_ & higher_or_equal) == 0;
}

} // namespace pc
