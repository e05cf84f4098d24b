// The planes read as the library's current screen: pages of screen_width x
// screen_height pixels.
#pragma once
#include "tests/support/planes.h"
#include <korvel/gfx.h>

namespace test {

inline PageSize current_screen() {
    return {screen_width, screen_height};
}

inline uint8_t pixel_at(uint32_t page_start, int32_t x, int32_t y) {
    return pixel_at(current_screen(), page_start, x, y);
}

inline std::vector<Pixel> changed_pixels(const Planes& before, uint32_t page_start,
                                         size_t* stray_bytes = nullptr) {
    return changed_pixels(current_screen(), before, page_start, stray_bytes);
}

} // namespace test
