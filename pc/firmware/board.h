// What the firmware sees of the PC it runs in: conventional memory and the
// ports, as a program would, the VGA through its ports for the video BIOS,
// and the few straps a BIOS reads from the board rather than from a device.
// The machine is the board; the firmware never names the machine or a
// device's class, so it can be built and tested on a board of its own.
#pragma once
#include <cstdint>

#include "pc/core/clock.h"
#include "pc/core/journal.h"
#include "pc/devices/port_device.h"

namespace pc {

class Board {
  public:
    // Conventional memory by linear address, wrapped into the first megabyte.
    virtual uint8_t read8(uint32_t linear) const = 0;
    virtual void write8(uint32_t linear, uint8_t v) = 0;
    // Port accesses, each a bus access as the program's are (the keyboard
    // handler runs as the program's interrupt routine).
    virtual uint8_t in8(uint16_t port) = 0;
    virtual void out8(uint16_t port, uint8_t v) = 0;

    // The VGA's ports, for the video BIOS, which programs the adapter inside
    // the program's one int 10h: its accesses are not the program's bus
    // accesses (no interrupt comes between them; the trace shows the call).
    virtual PortDevice& video_ports() = 0;

    // The straps: whether a coprocessor is fitted (the equipment word), and
    // the DOS time of day at machine time 0, in hundredths since midnight.
    virtual bool coprocessor_present() const = 0;
    virtual uint32_t start_time_of_day() const = 0;
    // Machine time now, from which DOS keeps the time of day.
    virtual Picoseconds now() const = 0;
    // The record of service calls.
    virtual Journal& journal() = 0;
    // Told by the video BIOS after it has set a mode.
    virtual void video_mode_set(uint8_t mode) = 0;

  protected:
    ~Board() = default;
};

} // namespace pc
