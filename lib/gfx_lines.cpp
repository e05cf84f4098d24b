// Lines and rectangles for any mode, drawn through the driver's slots.
#include <algorithm>
#include <cstdlib>

#include <korvel/gfx.h>

namespace korvel {

namespace {

// A coordinate formed in 64 bits, brought back into 32 by saturation: an end
// far off the screen stays far off on the same side, where a wrapped one
// would land on the other.
int32_t saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    // Spans are computed in 64 bits so that no pair of end points overflows.
    const int64_t nx = std::llabs(int64_t(x2) - x1) + 1;
    const int64_t ny = std::llabs(int64_t(y2) - y1) + 1;
    const int32_t sx = x2 > x1 ? 1 : -1;
    const int32_t sy = y2 > y1 ? 1 : -1;
    const bool along_x = nx > ny;
    const int64_t n = along_x ? nx : ny;
    const int64_t m = along_x ? ny : nx;

    // No mode has given a screen to clip against yet: the first pixel goes to
    // the slot, which before a mode stops with the graphics fatal error, as
    // every drawing call does then.
    if (screen_width <= 0 || screen_height <= 0) {
        gfx.put_pixel(x1, y1, colour);
        return;
    }

    // Pixel i of the n lies at major position start + step * i and minor
    // position start + step * floor(i * m / n): the error term below takes
    // the minor step exactly then. So only the steps whose major position is
    // on the screen are walked, from the state the loop would have reached
    // there, and the line costs at most a screen's width or height of steps
    // however far off its ends lie. The pixels are the ones the whole walk
    // would draw.
    const int64_t major_start = along_x ? x1 : y1;
    const int32_t major_step = along_x ? sx : sy;
    const int64_t major_size = along_x ? screen_width : screen_height;
    const int64_t minor_size = along_x ? screen_height : screen_width;
    int64_t first, last;
    if (major_step > 0) {
        first = std::max<int64_t>(0, -major_start);
        last = std::min<int64_t>(n - 1, major_size - 1 - major_start);
    } else {
        first = std::max<int64_t>(0, major_start - (major_size - 1));
        last = std::min<int64_t>(n - 1, major_start);
    }
    if (first > last) return;

    // Before step i > 0 the loop has taken floor((i - 1) * m / n) minor steps
    // and holds the error ((i - 1) * m mod n) + m. The product is below 2^64:
    // i < n <= 2^32 and m <= 2^32.
    int64_t minor_steps = 0, error = 0;
    if (first > 0) {
        const uint64_t done = uint64_t(first - 1) * uint64_t(m);
        minor_steps = int64_t(done / uint64_t(n));
        error = int64_t(done % uint64_t(n)) + m;
    }
    const int32_t minor_step = along_x ? sy : sx;
    int64_t major = major_start + int64_t(major_step) * first;
    int64_t minor = int64_t(along_x ? y1 : x1) + int64_t(minor_step) * minor_steps;
    for (int64_t i = first; i <= last; ++i) {
        if (error >= n) {
            minor += minor_step;
            error -= n;
        }
        if (minor >= 0 && minor < minor_size) {
            if (along_x)
                gfx.put_pixel(int32_t(major), int32_t(minor), colour);
            else
                gfx.put_pixel(int32_t(minor), int32_t(major), colour);
        }
        error += m;
        major += major_step;
    }
}

void rectangle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    // The far corner in 64 bits, saturated: a box reaching past the edge of
    // the coordinates keeps its far sides beyond the screen, and the slots
    // clip what they are given.
    const int32_t x2 = saturate(int64_t(x) + w - 1);
    const int32_t y2 = saturate(int64_t(y) + h - 1);
    gfx.hline(x, x2, y, colour);
    gfx.vline(x2, y, y2, colour);
    gfx.hline(x, x2, y2, colour);
    gfx.vline(x, y, y2, colour);
}

} // namespace korvel
