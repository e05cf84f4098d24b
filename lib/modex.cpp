#include <korvel/modex.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lib/bus.h"
#include "platform/bios_services.h"
#include "platform/vga.h"
#include "platform/vga_modes.h"
#include <korvel/bitmap.h>
#include <korvel/error.h>
#include <korvel/gfx.h>

namespace korvel {

namespace {

// A mode's public record from the platform's table of the tweaked modes
// (platform/vga_modes.h): the same registers in the same order, each CRTC
// setting as one 16-bit write (the index in the low byte), and the page
// offsets this record has always listed, the platform's (which the
// inspector names the pages by).
constexpr ModeRecord record_of(const pc::vga::TweakedMode& m) {
    ModeRecord r{};
    r.misc_output = m.misc;
    for (size_t i = 0; i < m.crtc.size(); ++i)
        r.crtc_settings[i] = uint16_t(m.crtc[i].index | m.crtc[i].value << 8);
    r.page_words = uint16_t(m.width * m.height / 16);
    r.width = m.width;
    r.height = m.height;
    for (size_t i = 0; i < m.page_starts.size(); ++i) r.page_starts[i] = m.page_starts[i];
    return r;
}

using pc::vga::tweaked_modes;
static_assert(std::extent_v<decltype(ModeRecord::crtc_settings)> ==
              std::tuple_size_v<decltype(pc::vga::TweakedMode::crtc)>);
static_assert(pc::vga::tweaked_mode_count == mode_count);

} // namespace

constinit const ModeRecord mode_table[mode_count] = {
    record_of(tweaked_modes[0]), record_of(tweaked_modes[1]), record_of(tweaked_modes[2]),
    record_of(tweaked_modes[3]), record_of(tweaked_modes[4]), record_of(tweaked_modes[5]),
    record_of(tweaked_modes[6]), record_of(tweaked_modes[7]), record_of(tweaked_modes[8]),
};

uint16_t vram_selector = 0;

namespace {

constexpr uint32_t video_window = pc::vga::window::graphics; // the planes, through the Map Mask

namespace port = pc::vga::port;
namespace seq = pc::vga::seq;
namespace gc = pc::vga::gc;
namespace crtc = pc::vga::crtc;
namespace input_status = pc::vga::input_status;

// One 16-bit output: the index to the index port, the value to the data port
// after it.
[[gnu::always_inline]] inline void write_indexed(uint16_t index_port, uint8_t index,
                                                 uint32_t value) {
    bus::out16(index_port, uint16_t(index | value << 8));
}

[[gnu::always_inline]] inline void set_map_mask(uint32_t planes) {
    write_indexed(port::seq_index, seq::map_mask, planes);
}

bool in_vertical_retrace() {
    return bus::in8(port::input_status_1) & input_status::vertical_retrace;
}

// The byte offset of row y in a page. Rows the table holds come from it; a row
// beyond it (outside every contract) gets the offset the table would have
// given, so that a stray call still stays inside the machine's memory.
inline uint32_t row_start(int32_t y) {
    if (uint32_t(y) < uint32_t(max_rows)) return uint32_t(row_offset[y]);
    return uint32_t(y) * uint32_t(row_bytes);
}

// Linear address of the group of four pixels holding (x, y) on the draw page.
inline uint32_t pixel_address(int32_t x, int32_t y) {
    return draw_base + row_start(y) + (uint32_t(x) >> 2);
}

// Drawing off the screen is clipped. Off-screen coordinates are outside the
// drawing contract, but a call one pixel off must cost no more than what it
// draws and must stay inside its page: every routine draws, reads or walks
// only the part of what it was given that lies on the screen. On-screen
// arguments pass every test untouched, so they draw exactly what they always
// drew, with the same register writes. Before a mode the screen is 0 x 0 and
// nothing is drawn.
inline bool on_screen(int32_t x, int32_t y) {
    return uint32_t(x) < uint32_t(screen_width) && uint32_t(y) < uint32_t(screen_height);
}

// The span lo .. hi (either may be far off) cut to 0 .. size - 1; false when
// nothing of it is left.
inline bool clip_span(int64_t& lo, int64_t& hi, int32_t size) {
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, int64_t(size) - 1);
    return lo <= hi;
}

// The part of a width x height bitmap placed at (x, y) that lies on the
// screen: bitmap columns c0 .. c1 - 1 and rows r0 .. r1 - 1. False when none
// does.
struct Clipped {
    int64_t c0, c1, r0, r1;
};
inline bool clip_bitmap(int32_t width, int32_t height, int32_t x, int32_t y, Clipped& part) {
    part.c0 = std::max<int64_t>(0, -int64_t(x));
    part.r0 = std::max<int64_t>(0, -int64_t(y));
    part.c1 = std::min<int64_t>(width, int64_t(screen_width) - x);
    part.r1 = std::min<int64_t>(height, int64_t(screen_height) - y);
    return part.c0 < part.c1 && part.r0 < part.r1;
}

// Both bitmap routines: four passes, one per plane, each streaming every
// fourth source column into consecutive bytes of its plane.
void put_bitmap_planes(const Bitmap* bitmap, int32_t x, int32_t y, bool skip_zero) {
    if (!bitmap) fatal_error("No bitmap given.");
    const int32_t width = bitmap->width;
    Clipped part;
    if (!clip_bitmap(width, bitmap->height, x, y, part)) return; // nothing to draw
    // From here on the part on the screen is the bitmap drawn, its rows still
    // `width` bytes apart in the source.
    const int32_t left = int32_t(x + part.c0), top = int32_t(y + part.r0);
    const int32_t columns = int32_t(part.c1 - part.c0);
    const uint32_t rows = uint32_t(part.r1 - part.r0);
    bus::out8(port::seq_index, seq::map_mask);
    uint32_t dest = pixel_address(left, top);
    const uint8_t* source = bitmap->pixels + part.r0 * width + part.c0;
    const uint32_t first_plane = uint32_t(left) & 3;
    for (int32_t k = 0; k < 4; ++k) {
        uint32_t plane = (first_plane + uint32_t(k)) & 3;
        bus::out8(port::seq_data, uint8_t(1u << plane));
        int32_t count = (columns + 3 - k) / 4;
        if (count > 0) {
            // The pass's rows in one block store: each row of the plane takes
            // every fourth byte of its bitmap row.
            if (skip_zero)
                bus::copy_strided_rows_nonzero(vram_selector, dest, uint32_t(row_bytes), source + k,
                                               4, size_t(width), uint32_t(count), rows);
            else
                bus::copy_strided_rows(vram_selector, dest, uint32_t(row_bytes), source + k, 4,
                                       size_t(width), uint32_t(count), rows);
        }
        // The next pass's plane wraps round to 0 one byte further right.
        if (plane == 3) ++dest;
    }
}

} // namespace

void set_draw_page(int32_t page) {
    uint8_t p = uint8_t(page & 3);
    draw_base = video_window + uint32_t(page_offset[p]);
    draw_page = p;
}

void put_pixel(int32_t x, int32_t y, uint32_t colour) {
    if (!on_screen(x, y)) return;
    set_map_mask(1u << (x & 3));
    bus::poke8(vram_selector, pixel_address(x, y), uint8_t(colour));
}

uint8_t get_pixel(int32_t x, int32_t y) {
    if (!on_screen(x, y)) return 0;
    write_indexed(port::gc_index, gc::read_map_select, uint32_t(x) & gc::plane_bits);
    return bus::peek8(vram_selector, pixel_address(x, y));
}

void hline(int32_t x1, int32_t x2, int32_t y, uint32_t colour) {
    // Either end may come first. Ordered as unsigned values, the larger end
    // on the screen means both are: the line every caller keeping to the
    // contract draws, which goes straight on.
    uint32_t left = uint32_t(x1), right = uint32_t(x2);
    if (left > right) std::swap(left, right);
    if (right >= uint32_t(screen_width) || uint32_t(y) >= uint32_t(screen_height)) {
        // Off the screen in part or whole: the ends in their signed order, cut.
        int64_t first = std::min(x1, x2), last = std::max(x1, x2);
        if (uint32_t(y) >= uint32_t(screen_height) || !clip_span(first, last, screen_width)) return;
        left = uint32_t(first);
        right = uint32_t(last);
    }
    const uint8_t c = uint8_t(colour);
    const uint32_t row = draw_base + row_start(y);
    const uint32_t gl = left >> 2, gr = right >> 2;
    const uint32_t left_planes = (uint32_t(seq::all_planes) << (left & 3)) & seq::all_planes;
    const uint32_t right_planes = uint32_t(seq::all_planes) >> (3 - (right & 3));
    if (gl == gr) {
        set_map_mask(left_planes & right_planes);
        bus::poke8(vram_selector, row + gl, c);
        return;
    }
    set_map_mask(left_planes);
    bus::poke8(vram_selector, row + gl, c);
    set_map_mask(right_planes);
    bus::poke8(vram_selector, row + gr, c);
    if (gl + 1 <= gr - 1) {
        set_map_mask(seq::all_planes);
        uint32_t at = row + gl + 1, bytes = gr - gl - 1;
        bus::fill32(vram_selector, at, c * 0x01010101u, bytes / 4);
        bus::fill8(vram_selector, at + (bytes & ~3u), c, bytes & 3);
    }
}

void vline(int32_t x, int32_t y1, int32_t y2, uint32_t colour) {
    int64_t top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (uint32_t(x) >= uint32_t(screen_width) || !clip_span(top, bottom, screen_height)) return;
    const uint8_t c = uint8_t(colour);
    set_map_mask(1u << (x & 3));
    uint32_t at = draw_base + (uint32_t(x) >> 2) + row_start(int32_t(top));
    bus::poke8(vram_selector, at, c);
    for (int64_t n = bottom - top; n > 0; --n) {
        at += uint32_t(row_bytes);
        bus::poke8(vram_selector, at, c);
    }
}

void fill_box(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    // Columns x .. x + w - 1 and rows y .. y + h - 1, formed in 64 bits so
    // that no box wraps round; each row is the horizontal line it always was
    // (a width below 1 included), and only the rows on the screen are drawn,
    // each cut to the screen before it is handed to hline.
    const int64_t x2 = int64_t(x) + w - 1;
    int64_t left = std::min<int64_t>(x, x2), right = std::max<int64_t>(x, x2);
    int64_t top = y, bottom = int64_t(y) + h - 1;
    if (!clip_span(left, right, screen_width) || !clip_span(top, bottom, screen_height)) return;
    for (int64_t r = top; r <= bottom; ++r)
        hline(int32_t(left), int32_t(right), int32_t(r), colour);
}

void clear_page(uint32_t colour) {
    set_map_mask(seq::all_planes);
    bus::fill32(vram_selector, draw_base, uint8_t(colour) * 0x01010101u, uint32_t(page_dwords));
}

void put_bitmap(const Bitmap* bitmap, int32_t x, int32_t y) {
    put_bitmap_planes(bitmap, x, y, false);
}

void put_bitmap_masked(const Bitmap* bitmap, int32_t x, int32_t y) {
    put_bitmap_planes(bitmap, x, y, true);
}

void grab_bitmap(Bitmap* bitmap, int32_t x, int32_t y) {
    if (!bitmap) fatal_error("No bitmap given.");
    // Only the part on the screen is read; the rest of the bitmap keeps what
    // it held.
    const int32_t width = bitmap->width;
    Clipped part;
    if (!clip_bitmap(width, bitmap->height, x, y, part)) return;
    for (int64_t r = part.r0; r < part.r1; ++r) {
        uint8_t* to = bitmap->pixels + r * width + part.c0;
        for (int64_t c = part.c0; c < part.c1; ++c)
            *to++ = get_pixel(int32_t(x + c), int32_t(y + r));
    }
}

void show_page(int32_t page) {
    uint32_t offset = uint32_t(page_offset[page & 3]);
    write_indexed(port::crtc_index, crtc::start_address_high, offset >> 8 & 0xFF);
    write_indexed(port::crtc_index, crtc::start_address_low, offset & 0xFF);
    // A retrace already under way is let pass: the new start address is
    // latched at the start of the next one.
    while (in_vertical_retrace()) {
    }
    while (!in_vertical_retrace()) {
    }
}

void init_modex(uint32_t mode_number) {
    const uint8_t mode = uint8_t(mode_number);
    if (mode >= mode_count) fatal_error("Mode-X init failed -- invalid mode number.");
    const ModeRecord& record = mode_table[mode];

    gfx.fill_box = fill_box;
    gfx.put_bitmap = put_bitmap;
    gfx.clear_page = clear_page;
    gfx.get_pixel = get_pixel;
    gfx.hline = hline;
    gfx.put_pixel = put_pixel;
    gfx.grab_bitmap = grab_bitmap;
    gfx.set_draw_page = set_draw_page;
    gfx.show_page = show_page;
    gfx.put_bitmap_masked = put_bitmap_masked;
    gfx.vline = vline;

    vram_selector = platform::conventional_selector();

    platform::RealModeRegs regs{};
    // 320 x 200, chained: the registers start from the BIOS's mode.
    regs.set_ax(uint16_t(pc::video_function::set_mode << 8 | pc::bios_mode::graphics_256));
    platform::real_mode_interrupt(pc::service::video, regs);

    // Unchain: chain-4 and odd/even off, so each plane is addressed on its own.
    write_indexed(port::seq_index, seq::memory_mode, seq::extended_memory | seq::odd_even_off);
    // The clock may only change while the sequencer is held in reset.
    write_indexed(port::seq_index, seq::reset, seq::asynchronous_run);
    bus::out8(port::misc_output, record.misc_output);
    write_indexed(port::seq_index, seq::reset, seq::running);

    // Lift the write protection of CRTC registers 0-7; the record sets it again.
    bus::out8(port::crtc_index, crtc::vertical_retrace_end);
    uint8_t vertical_retrace_end = bus::in8(port::crtc_data);
    bus::out8(port::crtc_data, uint8_t(vertical_retrace_end & ~crtc::protect_0_7));
    platform::out_block16(port::crtc_index, record.crtc_settings, std::size(record.crtc_settings));

    screen_width = record.width;
    screen_height = record.height;
    row_bytes = record.width / 4;
    // The offset register counts in units of two bytes in byte mode.
    write_indexed(port::crtc_index, crtc::offset, uint32_t(row_bytes / 2) & 0xFF);

    init_generic_graphics();

    for (int32_t page = 0; page < 4; ++page) {
        gfx.set_draw_page(page);
        gfx.clear_page(0);
    }
    gfx.set_draw_page(0);
}

} // namespace korvel
