#include "lib/mouse.h"

#include "lib/error.h"
#include "lib/platform.h"

MouseState mouse = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    mouse_x_range, mouse_y_range, mouse_set_position, mouse_set_speed};

namespace {
void require_initialized() {
    if (!mouse.initialized) fatal_error("Mouse function call failed. Mouse was not initialized.");
}
} // namespace

int32_t mouse_init() { return 0; }
void mouse_x_range(int32_t, int32_t) { require_initialized(); }
void mouse_y_range(int32_t, int32_t) { require_initialized(); }
void mouse_set_position(int32_t, int32_t) { require_initialized(); }
void mouse_set_speed(int32_t, int32_t) { require_initialized(); }
void mouse_remove() {}
