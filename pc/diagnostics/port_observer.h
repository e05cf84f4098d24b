// What watches the machine's port writes: the inspector's record of the
// last frame. The machine tells an observer, when one is attached, of every
// port write before the device takes it, and of every counted retrace start.
// Without one the bus pays a single untaken branch per write.
#pragma once
#include <cstdint>

#include "pc/core/clock.h"

namespace pc {

// One port write, with the register it is about where the port belongs to an
// indexed register file (the one an index write selects, the one a data
// write reaches), else -1.
struct PortWrite {
    Picoseconds time = 0;
    uint16_t port = 0;
    int16_t register_index = -1;
    uint8_t value = 0;
};

class PortObserver {
  public:
    virtual ~PortObserver() = default;
    virtual void port_written(const PortWrite& write) = 0;
    // Frame `number` starts: a vertical retrace began.
    virtual void frame_started(uint32_t number) = 0;
};

} // namespace pc
