// Where a front end's host input goes: the machine's keyboard and its mouse
// driver.
#pragma once
#include <cstdint>
#include <optional>

#include "pc/machine/machine.h"

namespace pc {

// Nothing is delivered before there is a machine to deliver it to.
inline void deliver_key(Machine* machine, Key k, bool down) {
    if (!machine) return;
    if (down)
        machine->keyboard().press(k);
    else
        machine->keyboard().release(k);
}

// The buttons PointerButtons says the driver is to be told, if any.
inline void tell_mouse_buttons(Machine& m, std::optional<uint8_t> buttons) {
    if (buttons) m.host_mouse_buttons(*buttons);
}

// A motion of the pointer, in mickeys.
inline void tell_mouse_motion(Machine& m, int32_t dx, int32_t dy) {
    if (dx || dy) m.host_mouse_motion(dx, dy);
}

} // namespace pc
