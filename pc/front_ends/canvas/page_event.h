// One event as the page's layer (web/screen.js) queues it for the canvas
// front end. The page takes the kinds' numbers from the module written from
// this header at build time (web/host_tools/page_codes.cpp), so that the two
// sides cannot count them differently.
#pragma once
#include <cstdint>

namespace pc {

struct PageEvent {
    enum Kind : int32_t {
        key_down = 1,
        key_up,
        pointer_move, // x, y: CSS pixels from the canvas's top-left corner
        button_down,  // button: the mouse driver's button bit
        button_up,
        pointer_lost, // the pointer entered or left the canvas
        focus_gained,
        focus_lost,
        resized, // the canvas has a new size
    };
    int32_t kind = 0;
    int32_t x = 0, y = 0;
    int32_t button = 0;
    char code[16] = {}; // keys: the event's `code`, cut to 15 characters
};

} // namespace pc
