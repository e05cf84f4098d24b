/// \file
/// The graphics table and the screen state.
///
/// All drawing goes through the 22 slots of `gfx`, so that a program never
/// names a driver's routines: a display driver (init_modex) fills eleven of
/// them when it sets a mode, and init_generic_graphics the other eleven. Until
/// then every slot stops the program with the fatal error "Graphics function
/// call failed. Either no graphics mode was initialized\nor the function is not
/// available." (two lines). Coordinates are pixels of the current mode, (0, 0)
/// top left. Drawing off the screen is clipped: every drawing routine draws
/// only the part of what it is given that lies on the screen, so that a call
/// costs no more than that part (see modex.h); the bitmap copies clip against
/// their destination bitmap instead (blit_bitmap), or refuse a source that
/// does not fit (copy_bitmap).
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korvel {

struct Bitmap;

/// The table of drawing routines. Slot numbers are the routines' places in the
/// table, the order in which a driver written elsewhere would fill it.
struct GfxTable {
    /// 0, driver: fill_box, a filled w × h box on the draw page.
    void (*fill_box)(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    /// 1, generic: ::copy_bitmap, a bitmap into a bitmap, unclipped.
    void (*copy_bitmap)(const Bitmap* source, Bitmap* dest, int32_t x, int32_t y);
    /// 2, generic: ::blit_bitmap, a bitmap into a bitmap, clipped.
    void (*blit_bitmap)(const Bitmap* source, Bitmap* dest, int32_t x, int32_t y);
    /// 3, driver: ::put_bitmap, a bitmap onto the draw page.
    void (*put_bitmap)(const Bitmap* bitmap, int32_t x, int32_t y);
    /// 4, driver: clear_page, the whole draw page in one colour.
    void (*clear_page)(uint32_t colour);
    /// 5, generic: ::create_bitmap.
    Bitmap* (*create_bitmap)(int32_t width, int32_t height);
    /// 6, generic: ::free_bitmap.
    void (*free_bitmap)(Bitmap* bitmap);
    /// 7, driver: get_pixel, the colour at (x, y) of the draw page.
    uint8_t (*get_pixel)(int32_t x, int32_t y);
    /// 8, driver: hline, a horizontal line on the draw page.
    void (*hline)(int32_t x1, int32_t x2, int32_t y, uint32_t colour);
    /// 9, generic: ::line, any line, pixel by pixel through slot 12.
    void (*line)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
    /// 10, generic: ::load_pcx, a PCX picture as a new bitmap.
    Bitmap* (*load_pcx)(const char* name);
    /// 11, generic: ::read_pcx_palette.
    void (*read_pcx_palette)(const char* name, uint8_t* palette);
    /// 12, driver: put_pixel, one pixel on the draw page.
    void (*put_pixel)(int32_t x, int32_t y, uint32_t colour);
    /// 13, generic: ::pcx_info.
    int32_t (*pcx_info)(const char* name, uint8_t* planes);
    /// 14, generic: ::rectangle, a box outline through slots 8 and 20.
    void (*rectangle)(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
    /// 15, driver: grab_bitmap, a bitmap filled from the draw page.
    void (*grab_bitmap)(Bitmap* bitmap, int32_t x, int32_t y);
    /// 16, driver: set_draw_page, the page the other driver slots draw on.
    void (*set_draw_page)(int32_t page);
    /// 17, generic: ::set_palette, the DAC at the start of a retrace.
    void (*set_palette)(const uint8_t* palette);
    /// 18, driver: show_page, the page displayed, waiting for the retrace.
    void (*show_page)(int32_t page);
    /// 19, driver: put_bitmap_masked, a bitmap with colour 0 transparent.
    void (*put_bitmap_masked)(const Bitmap* bitmap, int32_t x, int32_t y);
    /// 20, driver: vline, a vertical line on the draw page.
    void (*vline)(int32_t x, int32_t y1, int32_t y2, uint32_t colour);
    /// 21, generic: ::wait_retrace, returns at the start of the next vertical retrace.
    void (*wait_retrace)();
};

/// The graphics table every program draws through.
///
/// Each slot holds a routine that stops with the graphics fatal error until a
/// mode fills it. Setting text mode does not empty it again: the slots keep the
/// last mode's routines, which must not be called in text mode.
extern GfxTable gfx;

/// The most rows a mode may have: the size of row_offset.
constexpr int32_t max_rows = 600;
/// Pixels per row of the current mode; 0 before a mode is set.
extern int32_t screen_width;
/// Rows of the current mode (of video memory: mode 8 shows fewer); 0 before a mode.
extern int32_t screen_height;
/// Bytes per row in each plane (screen_width / 4 in Mode-X); 0 before a mode.
extern int32_t row_bytes;
/// screen_width / 2: the column the point projections centre on.
extern int32_t center_x;
/// screen_height / 2: the row the point projections centre on.
extern int32_t center_y;
/// Four-byte words per page in each plane, as clear_page fills them.
extern int32_t page_dwords;
/// Byte offset of row y within a page, for y below screen_height.
extern int32_t row_offset[max_rows];
/// Byte offset of each page within a plane.
///
/// Pages follow one another; a page that would not end within the 64 KiB of a
/// plane starts again at 0, so in the taller modes some page numbers are the
/// same memory as others (see the modes table on the main page).
extern int32_t page_offset[4];
/// The 256 DAC entries (red, green, blue, 0..63 each) as last loaded or read back.
///
/// Read back from the DAC when a mode is set, kept by set_palette after that.
extern uint8_t current_palette[768];
/// The page the driver slots draw on, 0..3.
extern uint8_t draw_page;
/// Linear address of the draw page's first byte in the VGA window at 0xA0000.
extern uint32_t draw_base;

/// Completes a mode for a display driver: derives the screen state and fills
/// the eleven mode-independent slots.
///
/// A driver calls this after it has set the hardware mode and stored
/// screen_width, screen_height and row_bytes: it sets center_x, center_y,
/// page_offset, page_dwords and row_offset (for the first max_rows rows),
/// reads the DAC into current_palette and puts the generic routines into slots
/// 1, 2, 5, 6, 9, 10, 11, 13, 14, 17 and 21. Programs call init_modex instead.
void init_generic_graphics();

/// BIOS text mode 3 (80 × 25), as the exit sequence leaves the screen.
///
/// Video memory is cleared and the window, if any, closes. The graphics table
/// and screen state are left as they were.
void set_text_mode();
/// BIOS text mode 1 (40 × 25); otherwise as set_text_mode.
void set_text_mode_40();

/// The routine behind every slot before a mode is set: the graphics fatal error.
[[noreturn]] void gfx_unavailable();

/// A line from (x1, y1) to (x2, y2), both ends included, drawn with gfx.put_pixel.
///
/// Mode-independent, so it works with any driver. Clipped to the screen: only
/// the pixels on it are drawn, the same pixels the whole line would have, so
/// a line with far-off ends costs no more than a screen's width or height of
/// steps. Before a mode it stops with the graphics fatal error (through the
/// slot).
void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
/// The outline of the w × h box with its top-left corner at (x, y).
///
/// Drawn with gfx.hline and gfx.vline, so it works with any driver, and
/// clipped as they clip; w and h at least 1. A far corner beyond the range of
/// the coordinates is taken at its edge (INT32_MAX or INT32_MIN), not wrapped
/// round. Before a mode it stops with the graphics fatal error.
void rectangle(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
