// Bitmaps: rectangles of 8-bit colour indexes in ordinary memory.
#pragma once
#include <cstdint>

struct Bitmap {
    int32_t width;        // pixels per row, and the distance in bytes between rows
    int32_t height;       // rows
    int32_t* row_offsets; // height entries, entry y = y * width; null when height is 0
    uint8_t* pixels;      // width * height bytes, rows top to bottom; null when empty
};

// Three tracked blocks, in this order: the record, the row table, the pixels.
// Zero-filled. Never null.
Bitmap* create_bitmap(int32_t width, int32_t height);
// Null is ignored.
void free_bitmap(Bitmap* bitmap);
// Copies source into dest with its top-left pixel at (x, y); no clipping.
void copy_bitmap(const Bitmap* source, Bitmap* dest, int32_t x, int32_t y);
// The same, clipped against the whole of dest.
void blit_bitmap(const Bitmap* source, Bitmap* dest, int32_t x, int32_t y);
