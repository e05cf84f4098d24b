#include <korvel/gfx.h>

#include "lib/bus.h"
#include "platform/bios_services.h"
#include "platform/vga.h"
#include <korvel/bitmap.h>
#include <korvel/error.h>
#include <korvel/pcx.h>

namespace korvel {

namespace {

// One failing routine per slot, each with its slot's signature.
template <typename Slot> struct Unavailable;
// Splitting the pointer type into result and arguments gives each stub exactly its slot's
// signature, so no cast is needed.
template <typename R, typename... Args> struct Unavailable<R (*)(Args...)> {
    // No return value is needed, even for slots that have one, because gfx_unavailable never
    // returns.
    static R call(Args...) { gfx_unavailable(); }
};
template <typename Slot> constexpr Slot unavailable = &Unavailable<Slot>::call;

void set_bios_mode(uint8_t mode) {
    platform::RealModeRegs r{};
    r.set_ax(uint16_t(pc::video_function::set_mode << 8 | mode));
    platform::real_mode_interrupt(pc::service::video, r);
}

} // namespace

// Entries are matched by position, so they must stay in the member order of GfxTable.
GfxTable gfx = {
    unavailable<decltype(GfxTable::fill_box)>,
    unavailable<decltype(GfxTable::copy_bitmap)>,
    unavailable<decltype(GfxTable::blit_bitmap)>,
    unavailable<decltype(GfxTable::put_bitmap)>,
    unavailable<decltype(GfxTable::clear_page)>,
    unavailable<decltype(GfxTable::create_bitmap)>,
    unavailable<decltype(GfxTable::free_bitmap)>,
    unavailable<decltype(GfxTable::get_pixel)>,
    unavailable<decltype(GfxTable::hline)>,
    unavailable<decltype(GfxTable::line)>,
    unavailable<decltype(GfxTable::load_pcx)>,
    unavailable<decltype(GfxTable::read_pcx_palette)>,
    unavailable<decltype(GfxTable::put_pixel)>,
    unavailable<decltype(GfxTable::pcx_info)>,
    unavailable<decltype(GfxTable::rectangle)>,
    unavailable<decltype(GfxTable::grab_bitmap)>,
    unavailable<decltype(GfxTable::set_draw_page)>,
    unavailable<decltype(GfxTable::set_palette)>,
    unavailable<decltype(GfxTable::show_page)>,
    unavailable<decltype(GfxTable::put_bitmap_masked)>,
    unavailable<decltype(GfxTable::vline)>,
    unavailable<decltype(GfxTable::wait_retrace)>,
};

int32_t screen_width = 0;
int32_t screen_height = 0;
int32_t row_bytes = 0;
int32_t center_x = 0;
int32_t center_y = 0;
int32_t page_dwords = 0;
int32_t row_offset[max_rows] = {};
int32_t page_offset[4] = {};
uint8_t current_palette[768] = {};
uint8_t draw_page = 0;
uint32_t draw_base = 0;

void gfx_unavailable() {
    fatal_error("Graphics function call failed. Either no graphics mode was initialized\n"
                "or the function is not available.");
}

void init_generic_graphics() {
    center_x = screen_width / 2;
    center_y = screen_height / 2;

    // A page that would not end within the 64 KiB of a plane starts again at 0.
    int32_t page_size = screen_height * row_bytes;
    int32_t offset = 0;
    for (int page = 0; page < 4; ++page) {
        page_offset[page] = offset;
        // With 80 bytes by 240 rows a page is 19200 bytes: pages 0 to 2 start at 0, 19200 and
        // 38400, and page 3 would end at 76800, so it gets 0. A page ending exactly at 0x10000 is
        // kept.
        int64_t next = int64_t(offset) + page_size;
        offset = next + page_size > 0x10000 ? 0 : int32_t(next);
    }
    page_dwords = page_size / 4;
    for (int32_t y = 0; y < screen_height && y < max_rows; ++y) row_offset[y] = y * row_bytes;

    // The DAC advances its index after every three reads, so one index write serves all 768 bytes.
    bus::out8(pc::vga::port::dac_read_index, 0);
    platform::in_block8(pc::vga::port::dac_data, current_palette, sizeof current_palette);

    gfx.copy_bitmap = copy_bitmap;
    gfx.blit_bitmap = blit_bitmap;
    gfx.create_bitmap = create_bitmap;
    gfx.free_bitmap = free_bitmap;
    gfx.line = line;
    gfx.load_pcx = load_pcx;
    gfx.read_pcx_palette = read_pcx_palette;
    gfx.pcx_info = pcx_info;
    gfx.rectangle = rectangle;
    gfx.set_palette = set_palette;
    gfx.wait_retrace = wait_retrace;
}

void set_text_mode() {
    set_bios_mode(pc::bios_mode::text_80x25);
}
void set_text_mode_40() {
    set_bios_mode(pc::bios_mode::text_40x25);
}

} // namespace korvel

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// The browser build tells the page's inspector how the library lays out its
// pages in the mode it set: the machine sees only the picture the CRTC shows
// (60 rows in mode 8), while the library's pages are screen_height rows each,
// numbered as the program numbers them (four in mode 8; in mode 1 page 3 is
// page 0). `what`: 0 the page's bytes in each plane, 1 to 4 the offsets of
// pages 0 to 3, 5 the screen's width, 6 its height; 0 before a mode is set.
extern "C" EMSCRIPTEN_KEEPALIVE int32_t korvel_web_page_layout(int32_t what) {
    using namespace korvel;
    if (page_dwords <= 0) return 0;
    if (what == 0) return page_dwords * 4;
    if (what >= 1 && what <= 4) return page_offset[what - 1];
    if (what == 5) return screen_width;
    if (what == 6) return screen_height;
    return 0;
}
#endif
