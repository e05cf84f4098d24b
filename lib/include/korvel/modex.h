/// \file
/// The Mode-X driver: nine tweaked 256-colour planar VGA modes, the mode set,
/// and the planar routines it installs in the graphics table.
///
/// Video memory is unchained: pixel (x, y) of a page lies in plane x AND 3, at
/// byte row_offset[y] + x / 4 of that page. The modes, their sizes and their
/// pages are listed on the main page.
///
/// The planar routines draw on the draw page. **Drawing off the screen is
/// clipped**: each routine draws (or reads) only the part of what it is given
/// that lies on the screen, screen_width × screen_height pixels, so a call
/// costs at most its on-screen part and never writes outside its page. A pixel
/// off the screen is not drawn, get_pixel there gives 0, a line or box is cut
/// at the edges, and grab_bitmap leaves the part of the bitmap that lies off
/// the screen as it was. They are meant to be called through `gfx`; called by
/// name before init_modex there is no screen yet and they draw nothing,
/// whereas the slots stop with the graphics fatal error.
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korvel {

struct Bitmap;

/// The register values of one mode.
struct ModeRecord {
    uint8_t misc_output; ///< Miscellaneous output: dot clock select and sync polarities.
    uint16_t
        crtc_settings[16]; ///< CRTC index in the low byte, value in the high byte, in write order.
    uint16_t page_words;   ///< width * height / 16; never read.
    uint16_t width;        ///< Pixels per row.
    uint16_t height;       ///< Rows of video memory per page.
    uint16_t page_starts[4]; ///< Never read: init_generic_graphics computes the same offsets.
};

/// The number of Mode-X modes, 0 to 8.
constexpr int mode_count = 9;
/// The nine modes' register values, indexed by mode number.
extern const ModeRecord mode_table[mode_count];

/// The selector through which the planar routines reach the VGA window; set by init_modex.
extern uint16_t vram_selector;

/// Sets Mode-X mode `mode` and makes drawing possible.
///
/// The mode number is the low byte of `mode`, as on the machine the library
/// was written for, where it was a byte: 257 is mode 1 and 256 mode 0. A mode
/// number above 8 (a low byte of 9 to 255, so also 265 or -1) stops the
/// program with "Mode-X init failed -- invalid mode number." before anything
/// is changed. The VGA is set
/// to BIOS mode 0x13 and then unchained and reprogrammed from mode_table; the
/// graphics table and the screen state are filled, every page is cleared to
/// colour 0 and page 0 is left both drawn and shown. The palette is the BIOS
/// default, read back into current_palette. The window, if any, opens here.
void init_modex(uint32_t mode);

/// Makes `page` (its low two bits) the page the routines below draw on.
void set_draw_page(int32_t page);
/// Sets pixel (x, y) of the draw page to `colour` (its low byte).
void put_pixel(int32_t x, int32_t y, uint32_t colour);
/// The colour of pixel (x, y) of the draw page.
uint8_t get_pixel(int32_t x, int32_t y);
/// The pixels from (x1, y) to (x2, y), both included, in either order.
///
/// The name in parentheses keeps a function-like macro of the same name
/// (curses has `hline` and `vline`) from breaking this declaration; see
/// the main page for calling it beside curses.
void(hline)(int32_t x1, int32_t x2, int32_t y, uint32_t colour);
/// The pixels from (x, y1) to (x, y2), both included, in either order.
void(vline)(int32_t x, int32_t y1, int32_t y2, uint32_t colour);
/// The filled w × h box with its top-left corner at (x, y); h below 1 draws nothing.
///
/// w should be at least 1 (a smaller one draws each row from x + w - 1 to x).
void fill_box(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);
/// Fills the whole draw page, all four planes, with `colour`.
void clear_page(uint32_t colour);
/// Draws `bitmap` with its top-left pixel at (x, y) of the draw page.
///
/// An empty bitmap (no rows or no columns) draws nothing; a null one stops the
/// program with "No bitmap given.", as in put_bitmap_masked and grab_bitmap.
void put_bitmap(const Bitmap* bitmap, int32_t x, int32_t y);
/// The same, leaving the page's pixel where the bitmap's is colour 0 (a sprite).
void put_bitmap_masked(const Bitmap* bitmap, int32_t x, int32_t y);
/// Fills `bitmap` (its own width and height) from the draw page at (x, y).
void grab_bitmap(Bitmap* bitmap, int32_t x, int32_t y);
/// Shows `page` (its low two bits) and returns at the start of the next
/// vertical retrace, when the new start address is in force.
///
/// A retrace already under way is let pass, because the CRTC latches the start
/// address only at the start of one: after the return, drawing on the page that
/// was shown before cannot tear the picture. This is the wait of a double
/// buffered main loop.
void show_page(int32_t page);

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
