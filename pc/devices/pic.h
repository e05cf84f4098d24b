// The master interrupt controller (port 0x20/0x21): mask, in-service and
// end of interrupt. An IRQ is taken only while it is unmasked and nothing of
// equal or higher priority is in service.
#pragma once
#include <cstdint>

#include "pc/devices/port_device.h"
#include "platform/pic.h"

namespace pc {

class Pic final : public PortDevice {
  public:
    // The controller's ports and commands (platform/pic.h).
    static constexpr uint16_t first_port = pic::first_port, port_count = pic::port_count;
    static constexpr uint16_t command_port = pic::command_port;
    static constexpr uint16_t mask_port = pic::mask_port;
    static constexpr uint8_t end_of_interrupt = pic::end_of_interrupt;

    void out8(uint16_t port, uint8_t v) override;
    uint8_t in8(uint16_t port) override;

    bool can_raise(int irq) const;
    void raise(int irq) { in_service_ |= uint8_t(1u << irq); }

    uint8_t mask() const { return mask_; }
    uint8_t in_service() const { return in_service_; }
    uint32_t end_of_interrupts() const { return eoi_count_; }

  private:
    uint8_t mask_ = pic::dos_mask;
    uint8_t in_service_ = 0;
    bool read_isr_ = false;
    uint32_t eoi_count_ = 0;
};

} // namespace pc
