// What the firmware sees of the PC it runs in: conventional memory and the
// ports, as a program would, and the few devices and facts a BIOS reaches
// directly. The machine is the board; the firmware never names the machine,
// so it can be built and tested on a board of its own.
#pragma once
#include <cstdint>

#include "pc/core/clock.h"
#include "pc/core/journal.h"
#include "pc/core/settings.h"
#include "pc/devices/vga/vga.h"

namespace pc {

class Board {
  public:
    // Conventional memory by linear address, wrapped into the first megabyte.
    virtual uint8_t read8(uint32_t linear) const = 0;
    virtual void write8(uint32_t linear, uint8_t v) = 0;
    // Port accesses, each a bus access as the program's are.
    virtual uint8_t in8(uint16_t port) = 0;
    virtual void out8(uint16_t port, uint8_t v) = 0;

    virtual Vga& vga() = 0;
    virtual const Clock& clock() const = 0;
    virtual const Settings& settings() const = 0;
    virtual Journal& journal() = 0;
    // The DOS time of day at machine time 0, in hundredths since midnight.
    virtual uint32_t start_time_of_day() const = 0;
    // The BIOS video mode last set.
    virtual uint8_t video_mode() const = 0;
    // Told by the video BIOS after it has set a mode.
    virtual void video_mode_set(uint8_t mode) = 0;

  protected:
    ~Board() = default;
};

} // namespace pc
