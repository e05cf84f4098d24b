// The master interrupt controller at ports 0x20/0x21, and the IRQs and
// vectors of the devices behind it.
#pragma once
#include <cstdint>

namespace pc::pic {

constexpr uint16_t first_port = 0x20, port_count = 2;
constexpr uint16_t command_port = 0x20; // commands; reads the in-service register
constexpr uint16_t mask_port = 0x21;    // the interrupt mask

// Commands written at command_port: which of them a byte is by its bits 3-4.
constexpr uint8_t command_kind = 0x18;
constexpr uint8_t ocw2 = 0x00;              // end of interrupt (and rotations)
constexpr uint8_t ocw3 = 0x08;              // what a read of command_port returns
constexpr uint8_t end_of_interrupt = 0x20;  // OCW2, non-specific: the highest level in service
constexpr uint8_t specific_eoi_bits = 0xF8; // OCW2: the bits that say a specific EOI ...
constexpr uint8_t specific_eoi = 0x60;      // ... of the level in bits 0-2
constexpr uint8_t eoi_level = 0x07;
constexpr uint8_t ocw3_read_register = 0x02; // OCW3: bit 0 chooses the register read
constexpr uint8_t ocw3_in_service = 0x01;    // set: the in-service register; clear: requests

// The mask DOS leaves: timer, keyboard, cascade, COM2 and printer enabled.
constexpr uint8_t dos_mask = 0xB8;

// IRQs, and the vector each reaches (the BIOS puts IRQ 0-7 at 8-15).
constexpr int timer_irq = 0, keyboard_irq = 1;
// Where the second controller's IRQs 8-15 arrive, the PS/2 mouse's 12 among them.
constexpr int cascade_irq = 2;
constexpr uint8_t first_vector = 0x08;
constexpr uint8_t vector_of(int irq) {
    return uint8_t(first_vector + irq);
}
constexpr uint8_t keyboard_vector = vector_of(keyboard_irq);

} // namespace pc::pic
