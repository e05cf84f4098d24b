/// \file
/// Mouse services through the resident mouse driver (interrupt 0x33).
///
/// The driver reports every movement and button change to
/// mouse_event_handler through a real-mode callback, which keeps `mouse`
/// current; the library works in pixels, the driver in units eight times
/// finer. Events arrive only while the program touches the machine, as keys do.
#pragma once
#include <cstdint>

#include <korvel/platform.h>

#pragma GCC visibility push(default)
namespace korvel {

/// The mouse as the latest event left it, and the routines that set it up.
struct MouseState {
    uint8_t initialized;  ///< 1 while mouse_event_handler is registered with the driver.
    uint8_t event;        ///< Condition mask of the latest event: bit 0 moved, 1/2 left, 3/4 right
                          ///< press/release.
    int32_t x;            ///< Column in pixels, from the latest event or set_position.
    int32_t y;            ///< Row in pixels, from the latest event or set_position.
    int32_t set_x;        ///< The column last given to mouse_set_position.
    int32_t set_y;        ///< The row last given to mouse_set_position.
    int32_t old_x;        ///< x just before the latest mouse_set_position.
    int32_t old_y;        ///< y just before the latest mouse_set_position.
    uint8_t right_button; ///< 2 while the right button is down, else 0.
    uint8_t left_button;  ///< 1 while the left button is down, else 0.
    /// mouse_x_range: the columns the pointer may reach.
    void (*x_range)(int32_t min, int32_t max);
    /// mouse_y_range: the rows the pointer may reach.
    void (*y_range)(int32_t min, int32_t max);
    /// mouse_set_position: moves the pointer.
    void (*set_position)(int32_t x, int32_t y);
    /// mouse_set_speed: the driver's sensitivity.
    void (*set_speed)(int32_t horizontal, int32_t vertical);
};

/// The one mouse. All state 0 until mouse_init; the slots hold the mouse_ routines.
extern MouseState mouse;

/// The event handler and mask the driver had before mouse_init registered ours.
struct OldMouseHandler {
    uint16_t segment; ///< Real-mode segment of the previous handler.
    uint16_t offset;  ///< Its offset.
    uint16_t mask;    ///< The events it asked for.
};

/// What mouse_remove gives back to the driver.
extern OldMouseHandler old_mouse_handler;
/// The real-mode address through which the driver reaches mouse_event_handler.
extern platform::RealPtr mouse_callback;
/// Where the host puts the driver's registers for each event.
extern platform::RealModeRegs mouse_callback_regs;

/// Registers the event handler with the driver: 1 when the mouse is ready
/// (also when it already was), 0 when there is none.
///
/// 0 also when the host could not lock the event path or give it a callback;
/// nothing is registered then, and a program runs on without a mouse (both
/// demos do). On success the removal joins the exit sequence and the pointer is
/// put at (0, 0). Never a fatal error: a missing mouse is not one.
int32_t mouse_init();
/// The columns the pointer may reach, min to max, in pixels (sent uncompared).
///
/// Like every setting routine, this stops the program with "Mouse function call
/// failed. Mouse was not initialized." unless mouse_init returned 1.
void mouse_x_range(int32_t min, int32_t max);
/// The rows the pointer may reach; otherwise as mouse_x_range.
void mouse_y_range(int32_t min, int32_t max);
/// Puts the pointer at (x, y) pixels and into mouse.x and mouse.y at once.
///
/// Keeps the previous position in old_x, old_y and the new one in set_x,
/// set_y. Stops the program as mouse_x_range does without a mouse.
void mouse_set_position(int32_t x, int32_t y);
/// The driver's sensitivity, 1..100 each, with the double-speed threshold at 80.
///
/// A value outside 1..100 leaves the sensitivity alone; the exit sequence sets
/// 50 × 50 before it gives the driver back. Stops the program as mouse_x_range does without a
/// mouse.
void mouse_set_speed(int32_t horizontal, int32_t vertical);
/// Gives the driver back its previous handler and frees the callback; nothing
/// when the mouse is not initialised.
void mouse_remove();
/// The event routine; only the driver enters it, through the real-mode
/// callback, with its registers.
void mouse_event_handler(platform::RealModeRegs* regs);

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
