/// \file
/// Bitmaps: rectangles of 8-bit colour indexes in ordinary memory.
///
/// A bitmap is drawn to the screen with gfx.put_bitmap or gfx.put_bitmap_masked
/// and filled from it with gfx.grab_bitmap; the routines here move pixels
/// between bitmaps without touching the VGA.
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korvel {

/// A rectangle of colour indexes, one byte per pixel, rows top to bottom.
struct Bitmap {
    int32_t width;        ///< Pixels per row, and the distance in bytes between rows.
    int32_t height;       ///< Rows.
    int32_t* row_offsets; ///< height entries, entry y = y * width; null when height is 0.
    uint8_t* pixels;      ///< width * height bytes, rows top to bottom; null when empty.
};

/// A new bitmap of `width` × `height` pixels, all colour 0.
///
/// Three tracked blocks (see mem_alloc), in this order: the record, the row
/// table, the pixels, so the exit sequence frees them with everything else. A
/// dimension below 1 gives an empty bitmap (no rows or no pixels) that keeps
/// the dimensions given. Never null: a bitmap larger than the heap stops the
/// program with "Memory exhausted.".
Bitmap* create_bitmap(int32_t width, int32_t height);

/// Frees the three blocks of a bitmap from create_bitmap; null is ignored.
///
/// The bitmap must not be used again. Freeing it a second time, or freeing a
/// record that create_bitmap did not make, stops the program with "Memory
/// block freed twice or never allocated." before the record is read.
void free_bitmap(Bitmap* bitmap);

/// Copies `source` into `dest` with its top-left pixel at (x, y), without clipping.
///
/// The copy for a source that lies inside `dest`: 0 <= x, 0 <= y,
/// x + source width <= dest width and y + source height <= dest height. A
/// placement that does not fit stops the program with "Bitmap does not fit."
/// before anything is copied; blit_bitmap is the copy for placements that may
/// reach past the edges. A source with no rows or no columns copies nothing,
/// wherever it is placed. A null bitmap stops the program with "No bitmap
/// given.".
void copy_bitmap(const Bitmap* source, Bitmap* dest, int32_t x, int32_t y);

/// Copies `source` into `dest` at (x, y), clipped against the whole of `dest`.
///
/// Any position is allowed; only the part that overlaps `dest` is copied, and
/// a source entirely outside copies nothing. A null bitmap stops the program
/// with "No bitmap given.".
void blit_bitmap(const Bitmap* source, Bitmap* dest, int32_t x, int32_t y);

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
