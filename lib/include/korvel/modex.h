// The Mode-X driver: nine tweaked 256-colour planar VGA modes, the mode set,
// and the planar routines it installs in the graphics table. Video memory is
// unchained: pixel (x, y) of a page lies in plane x AND 3, at byte
// row_offset[y] + x / 4 of that page.
#pragma once
#include <cstdint>

struct Bitmap;

struct ModeRecord {
    uint8_t misc_output;        // miscellaneous output: clock select and sync polarities
    uint16_t crtc_settings[16]; // index in the low byte, value in the high byte, in write order
    uint16_t page_words;        // width * height / 16; never read
    uint16_t width;             // pixels per row
    uint16_t height;            // rows
    uint16_t page_starts[4];    // never read: init_generic_graphics computes the same offsets
};

constexpr int mode_count = 9;
extern const ModeRecord mode_table[mode_count];

// The selector through which the planar routines reach the VGA window.
extern uint16_t vram_selector;

// Sets Mode-X mode `mode` (only the low byte counts; above 8 is a fatal
// error), fills the graphics table and the screen state, clears every page and
// leaves page 0 drawn and shown.
void init_modex(uint32_t mode);

// The planar routines, which init_modex puts into the graphics table's driver
// slots. They draw on the draw page; none of them clips.
void set_draw_page(int32_t page);
void put_pixel(int32_t x, int32_t y, uint32_t colour);
uint8_t get_pixel(int32_t x, int32_t y);
void hline(int32_t x1, int32_t x2, int32_t y, uint32_t colour);
void vline(int32_t x, int32_t y1, int32_t y2, uint32_t colour);
void fill_box(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
void clear_page(uint32_t colour);
void put_bitmap(const Bitmap* bitmap, int32_t x, int32_t y);
void put_bitmap_masked(const Bitmap* bitmap, int32_t x, int32_t y);
void grab_bitmap(Bitmap* bitmap, int32_t x, int32_t y);
// Shows `page` (low two bits) and returns at the start of the next vertical
// retrace, when the new start address is in force.
void show_page(int32_t page);
