// The master interrupt controller (port 0x20/0x21): mask, in-service and
// end of interrupt. An IRQ is taken only while it is unmasked and nothing of
// equal or higher priority is in service.
#pragma once
#include <cstdint>

#include "pc/devices/port_device.h"

namespace pc {

class Pic final : public PortDevice {
  public:
    static constexpr uint16_t first_port = 0x20, port_count = 2;
    static constexpr uint16_t command_port = 0x20;    // commands; reads the in-service register
    static constexpr uint16_t mask_port = 0x21;       // the interrupt mask
    static constexpr uint8_t end_of_interrupt = 0x20; // non-specific: the highest level in service

    void out8(uint16_t port, uint8_t v) override;
    uint8_t in8(uint16_t port) override;

    bool can_raise(int irq) const;
    void raise(int irq) { in_service_ |= uint8_t(1u << irq); }

    uint8_t mask() const { return mask_; }
    uint8_t in_service() const { return in_service_; }
    uint32_t end_of_interrupts() const { return eoi_count_; }

  private:
    uint8_t mask_ = 0xB8; // timer, keyboard, cascade, COM2 and printer enabled as DOS leaves it
    uint8_t in_service_ = 0;
    bool read_isr_ = false;
    uint32_t eoi_count_ = 0;
};

} // namespace pc
