// A device on the bus, as the board sees it: something that answers reads
// and takes writes at the ports it is plugged in at. Every device implements
// it, so that the board routes a port to whatever was plugged in there and a
// new device is one more plugged in, with no edit of the routing.
#pragma once
#include <cstdint>

namespace pc {

class PortDevice {
  public:
    virtual uint8_t in8(uint16_t port) = 0;
    virtual void out8(uint16_t port, uint8_t v) = 0;

  protected:
    ~PortDevice() = default;
};

} // namespace pc
