#include <korvel/bitmap.h>

#include <cstring>

#include "lib/live_blocks.h"
#include <korvel/error.h>
#include <korvel/memory.h>

namespace korvel {

Bitmap* create_bitmap(int32_t width, int32_t height) {
    // Sizes are formed in 64 bits: no pair of dimensions can wrap them, and a
    // request larger than the heap stops with "Memory exhausted.".
    uint64_t w = width > 0 ? uint64_t(width) : 0;
    uint64_t h = height > 0 ? uint64_t(height) : 0;
    auto* b = static_cast<Bitmap*>(mem_alloc(sizeof(Bitmap)));
    b->row_offsets = static_cast<int32_t*>(mem_alloc(h * sizeof(int32_t)));
    b->pixels = static_cast<uint8_t*>(mem_alloc(w * h));
    // The sizes are kept as given: a negative one is allocated as 0 but stays negative here.
    b->width = width;
    b->height = height;
    for (uint64_t y = 0; y < h; ++y) b->row_offsets[y] = int32_t(y * w);
    if (b->pixels) std::memset(b->pixels, 0, size_t(w * h));
    return b;
}

void free_bitmap(Bitmap* bitmap) {
    if (!bitmap) return;
    // The record is read for its two blocks, so it is checked first: a record
    // freed already is freed memory. mem_free checks the two blocks.
    if (!live_blocks::contains(bitmap)) fatal_error("Memory block freed twice or never allocated.");
    mem_free(bitmap->row_offsets);
    mem_free(bitmap->pixels);
    mem_free(bitmap);
}

void copy_bitmap(const Bitmap* source, Bitmap* dest, int32_t x, int32_t y) {
    if (!source || !dest) fatal_error("No bitmap given.");
    if (source->width <= 0 || source->height <= 0) return;
    // The copy does not clip, so a placement past an edge would write past the
    // destination's rows, or into the next row. It is a mistake of the
    // caller's, told at once, rather than a picture quietly cut (blit_bitmap
    // is the copy that clips). In 64 bits, so that no position wraps.
    if (x < 0 || y < 0 || int64_t(x) + source->width > dest->width ||
        int64_t(y) + source->height > dest->height)
        fatal_error("Bitmap does not fit.");
    uint8_t* to = dest->pixels + int64_t(y) * dest->width + x;
    const uint8_t* from = source->pixels;
    for (int32_t r = 0; r < source->height; ++r) {
        std::memcpy(to, from, size_t(source->width));
        to += dest->width;
        from += source->width;
    }
}

void blit_bitmap(const Bitmap* source, Bitmap* dest, int32_t x, int32_t y) {
    if (!source || !dest) fatal_error("No bitmap given.");
    int64_t sw = source->width, sh = source->height;
    int64_t dw = dest->width, dh = dest->height;
    int64_t px = x, py = y;
    // The right edge is tested with the position given, before the left edge
    // moves it.
    int64_t w = sw, skip_x = 0;
    if (px + sw > dw) w = dw - px;
    if (px < 0) {
        w += px;
        skip_x = -px;
        px = 0;
    }
    int64_t h = sh, skip_y = 0;
    if (py + sh > dh) h = dh - py;
    if (py < 0) {
        h += py;
        skip_y = -py;
        py = 0;
    }
    if (w <= 0 || h <= 0) return;
    const uint8_t* from = source->pixels + skip_y * sw + skip_x;
    uint8_t* to = dest->pixels + py * dw + px;
    for (int64_t r = 0; r < h; ++r) {
        std::memcpy(to, from, size_t(w));
        from += sw;
        to += dw;
    }
}

} // namespace korvel
