// Mouse services through the resident mouse driver (interrupt 0x33).
#pragma once
#include <cstdint>

// Holds what the mouse driver last reported beside pointers to the setting routines, which end in
// a fatal error until mouse_init has returned 1.
struct MouseState {
    uint8_t initialized;
    uint8_t event;
    // Pixels: the event handler shifts driver units right by 3, so 640 becomes 80.
    int32_t x, y;
    int32_t set_x, set_y;
    int32_t old_x, old_y;
    uint8_t right_button;
    uint8_t left_button;
    void (*x_range)(int32_t min, int32_t max);
    void (*y_range)(int32_t min, int32_t max);
    void (*set_position)(int32_t x, int32_t y);
    void (*set_speed)(int32_t horizontal, int32_t vertical);
};

extern MouseState mouse;

int32_t mouse_init();
void mouse_x_range(int32_t min, int32_t max);
void mouse_y_range(int32_t min, int32_t max);
void mouse_set_position(int32_t x, int32_t y);
void mouse_set_speed(int32_t horizontal, int32_t vertical);
void mouse_remove();
