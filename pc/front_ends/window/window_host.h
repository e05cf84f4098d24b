// What the window does to the machine, as calls the machine's side makes.
// The window is a module of its own, loaded only when a window is wanted,
// and carries no copy of the machine: it reaches the keyboard, the mouse
// driver and the one way to stop through these.
#pragma once
#include <cstdint>
#include <string>

#include "pc/devices/keyboard.h"

namespace pc {

class Machine;

// The status of a run whose display connection was lost.
inline constexpr int display_lost_status = 5;

struct WindowHost {
    void (*key)(Machine&, Key, bool down);
    bool (*key_is_down)(Machine&, Key);
    void (*mouse_move)(Machine&, int32_t dx, int32_t dy);
    void (*mouse_buttons)(Machine&, uint8_t buttons);
    // Stops the run with one line and status 2, the program stopped in the
    // middle (so what it would have put back is not its fault).
    void (*stop)(Machine&, const std::string& line);
    // Ends the run at once with one line and display_lost_status, the
    // connection to the display gone: the machine's exit sequence runs (the
    // writers finish their files), no other exit handler does, and the
    // audit is not made, the program having had no chance to leave. Does
    // not return.
    void (*display_lost)(const std::string& line);
};

// The machine's side, in the machine's own copy of the program.
const WindowHost& machine_window_host();

} // namespace pc
