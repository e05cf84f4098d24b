// Setting the machine up for the library's mode-independent routines: the
// BIOS's 320 x 200 mode, the screen state a driver would store, and the
// generic slots of the graphics table filled. Tests that use it end with
// shutdown(), which puts text mode back for the audit at exit.
#pragma once
#include <cstdlib>

#include "tests/support/real_mode.h"
#include <korvel/gfx.h>

namespace test {

inline void start_generic_graphics() {
    setenv("KORVEL_DISPLAY", "headless", 1);
    set_bios_mode(0x13);
    screen_width = 320;
    screen_height = 200;
    row_bytes = 320;
    init_generic_graphics();
}

} // namespace test
