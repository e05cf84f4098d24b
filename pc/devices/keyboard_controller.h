// The keyboard controller: scan-code bytes queue up behind port 0x60, which
// holds each byte until the next one is loaded; port 0x61 is system control
// port B, whose bit 7 the handler pulses to acknowledge the keyboard.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "pc/devices/port_device.h"
#include "platform/keyboard_controller.h"

namespace pc {

class KeyboardController final : public PortDevice {
  public:
    // The controller's ports and bits (platform/keyboard_controller.h).
    static constexpr uint16_t first_port = keyboard_controller::first_port,
                              port_count = keyboard_controller::port_count;
    static constexpr uint16_t data_port = keyboard_controller::data_port;
    static constexpr uint16_t port_b_port = keyboard_controller::port_b;
    static constexpr uint16_t status_port = keyboard_controller::status_port;
    static constexpr uint8_t port_b_acknowledge = keyboard_controller::port_b_acknowledge;

    // A byte from the keyboard, queued behind those not yet delivered.
    void feed(uint8_t byte) { pending_.push_back(byte); }
    bool has_pending() const { return !pending_.empty(); }
    // Loads the next byte into the data port; the machine then raises IRQ 1.
    void load_next() {
        data_ = pending_.front();
        pending_.pop_front();
        output_full_ = true;
    }

    void out8(uint16_t port, uint8_t v) override;
    uint8_t in8(uint16_t port) override;

    uint8_t data() const { return data_; }
    uint8_t port_b() const { return port_b_; }
    uint32_t acknowledges() const { return acknowledges_; }
    size_t pending() const { return pending_.size(); }

  private:
    std::deque<uint8_t> pending_;
    uint8_t data_ = 0;
    bool output_full_ = false;
    uint8_t port_b_ = 0;
    uint32_t acknowledges_ = 0; // bit 7 of port B set, then cleared
};

} // namespace pc
