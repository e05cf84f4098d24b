// The keyboard controller: scan-code bytes queue up behind port 0x60, which
// holds each byte until the next one is loaded; port 0x61 is system control
// port B, whose bit 7 the handler pulses to acknowledge the keyboard.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "pc/devices/port_device.h"

namespace pc {

class KeyboardController final : public PortDevice {
  public:
    // 0x60 to 0x64, of which 0x62 and 0x63 answer nothing.
    static constexpr uint16_t first_port = 0x60, port_count = 5;
    static constexpr uint16_t data_port = 0x60;
    static constexpr uint16_t port_b_port = 0x61;       // system control port B
    static constexpr uint16_t status_port = 0x64;       // read; commands when written
    static constexpr uint8_t port_b_acknowledge = 0x80; // pulsed to take the byte
    // Status bits: the system flag and the unlocked keyboard are always set.
    static constexpr uint8_t status_idle = 0x1C, status_output_full = 0x01;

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
