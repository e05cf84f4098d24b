// Mouse services through the resident mouse driver (interrupt 0x33). The
// driver reports every movement and button change to mouse_event_handler
// through a real-mode callback, which keeps `mouse` current; the library works
// in pixels, the driver in units eight times finer.
#pragma once
#include <cstdint>

#include <korvel/platform.h>

struct MouseState {
    uint8_t initialized;  // 1 while mouse_event_handler is registered with the driver
    uint8_t event;        // condition mask of the latest event: 0 moved, 1/2 left, 3/4 right
    int32_t x, y;         // position in pixels, from the latest event or set_position
    int32_t set_x, set_y; // the position last given to mouse_set_position
    int32_t old_x, old_y; // x and y just before the latest mouse_set_position
    uint8_t right_button; // 2 while the right button is down
    uint8_t left_button;  // 1 while the left button is down
    void (*x_range)(int32_t min, int32_t max);
    void (*y_range)(int32_t min, int32_t max);
    void (*set_position)(int32_t x, int32_t y);
    void (*set_speed)(int32_t horizontal, int32_t vertical);
};

extern MouseState mouse;

// The event handler and mask the driver had before mouse_init registered ours.
struct OldMouseHandler {
    uint16_t segment;
    uint16_t offset;
    uint16_t mask;
};

extern OldMouseHandler old_mouse_handler;
// The real-mode address through which the driver reaches mouse_event_handler.
extern platform::RealPtr mouse_callback;
// Where the host puts the driver's registers for each event.
extern platform::RealModeRegs mouse_callback_regs;

// 1 when the mouse is ready (also when it already was), 0 when there is no
// mouse driver or the host could not give the event routine what it needs.
int32_t mouse_init();
// Ranges, position and sensitivity (1..100 each; others are ignored). Each
// stops the program unless the mouse is initialised.
void mouse_x_range(int32_t min, int32_t max);
void mouse_y_range(int32_t min, int32_t max);
void mouse_set_position(int32_t x, int32_t y);
void mouse_set_speed(int32_t horizontal, int32_t vertical);
// Gives the driver back its previous handler and frees the callback.
void mouse_remove();
// Runs only through the real-mode callback, with the driver's registers.
void mouse_event_handler(platform::RealModeRegs* regs);
