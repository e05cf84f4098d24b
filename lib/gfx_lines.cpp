// Lines and rectangles for any mode, drawn through the driver's slots.
#include <cstdlib>

#include <korvel/gfx.h>

namespace korvel {

void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    // Spans are computed in 64 bits so that no pair of end points overflows.
    int64_t nx = std::llabs(int64_t(x2) - x1) + 1;
    int64_t ny = std::llabs(int64_t(y2) - y1) + 1;
    int32_t sx = x2 > x1 ? 1 : -1;
    int32_t sy = y2 > y1 ? 1 : -1;
    bool along_x = nx > ny;
    int64_t n = along_x ? nx : ny;
    int64_t m = along_x ? ny : nx;
    int32_t x = x1, y = y1;
    int64_t error = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (error >= n) {
            if (along_x)
                y += sy;
            else
                x += sx;
            error -= n;
        }
        gfx.put_pixel(x, y, colour);
        error += m;
        if (along_x)
            x += sx;
        else
            y += sy;
    }
}

void rectangle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    // Wrapping sums: corners of a box outside every contract must not be
    // undefined arithmetic.
    int32_t x2 = int32_t(uint32_t(x) + uint32_t(w) - 1u);
    int32_t y2 = int32_t(uint32_t(y) + uint32_t(h) - 1u);
    gfx.hline(x, x2, y, colour);
    gfx.vline(x2, y, y2, colour);
    gfx.hline(x, x2, y2, colour);
    gfx.vline(x, y, y2, colour);
}

} // namespace korvel
