/*
 * Checks the gfx call table and the state that goes with a graphics mode. Calls made through a
 * slot before a mode is set should end the program, so they run in a child process whose status
 * and output are compared. For the generic state, derive plays the driver's part: it stores the
 * size globals and then calls init_generic_graphics, after which the tests read the page offsets,
 * palette and slots. The last test sets text modes and reads the result from the machine's
 * registers and its journal of service calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "pc/firmware/default_palette.h"
#include "pc/machine/machine.h"
#include "platform/vga.h"
#include "tests/support/child_process.h"
#include "tests/support/fatal_error.h"
#include "tests/support/real_mode.h"
#include <korvel/korvel.h>

namespace {

// What the child must leave on standard output, byte for byte; any further text, before or after,
// fails the comparison.
const char* const unavailable_screen =
    "\nROZARODID run-time error:\n"
    "Graphics function call failed. Either no graphics mode was initialized\n"
    "or the function is not available.\n";

// One slot's name and a call through it. The call is wrapped in a function so that building the
// table runs nothing; it happens only inside the child.
struct SlotCall {
    const char* slot;
    std::function<void()> call;
};

// GoogleTest finds this by argument type and shows the slot's name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const SlotCall& c, std::ostream* os) {
    *os << c.slot;
}

class EverySlotBeforeAMode : public testing::TestWithParam<SlotCall> {};

TEST_P(EverySlotBeforeAMode, StopsThroughTheExitSequenceInTextMode) {
    auto r = test::run_in_child([&] {
        // Leave graphics on first, so that the return to text mode is visible.
        test::set_bios_mode(0x13);
        GetParam().call();
        // Reached only if the slot comes back to its caller; the extra word then spoils the
        // expected output.
        std::fputs("returned", stdout);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, unavailable_screen);
    // Standard error gets the same message on one line, with the line break turned into a space.
    // Anything else written there fails the test too.
    EXPECT_EQ(r.err, test::fatal_line("Graphics function call failed. Either no graphics mode was "
                                      "initialized or the function is not available."))
        << "the audit found the machine not put back";
}

// Null and dummy arguments are enough, since the call has to stop with the message whatever it is
// given.
Bitmap* const no_bitmap = nullptr;
// Room for 256 colours of three bytes each.
uint8_t palette[768];
uint8_t planes;

INSTANTIATE_TEST_SUITE_P(
    Table, EverySlotBeforeAMode,
    testing::Values(SlotCall{"fill_box", [] { gfx.fill_box(0, 0, 1, 1, 1); }},
                    SlotCall{"copy_bitmap", [] { gfx.copy_bitmap(no_bitmap, no_bitmap, 0, 0); }},
                    SlotCall{"blit_bitmap", [] { gfx.blit_bitmap(no_bitmap, no_bitmap, 0, 0); }},
                    SlotCall{"put_bitmap", [] { gfx.put_bitmap(no_bitmap, 0, 0); }},
                    SlotCall{"clear_page", [] { gfx.clear_page(0); }},
                    SlotCall{"create_bitmap", [] { gfx.create_bitmap(1, 1); }},
                    SlotCall{"free_bitmap", [] { gfx.free_bitmap(no_bitmap); }},
                    SlotCall{"get_pixel", [] { gfx.get_pixel(0, 0); }},
                    SlotCall{"hline", [] { gfx.hline(0, 1, 0, 1); }},
                    SlotCall{"line", [] { gfx.line(0, 0, 1, 1, 1); }},
                    SlotCall{"load_pcx", [] { gfx.load_pcx("x.pcx"); }},
                    SlotCall{"read_pcx_palette", [] { gfx.read_pcx_palette("x.pcx", palette); }},
                    SlotCall{"put_pixel", [] { gfx.put_pixel(0, 0, 1); }},
                    SlotCall{"pcx_info", [] { gfx.pcx_info("x.pcx", &planes); }},
                    SlotCall{"rectangle", [] { gfx.rectangle(0, 0, 1, 1, 1); }},
                    SlotCall{"grab_bitmap", [] { gfx.grab_bitmap(no_bitmap, 0, 0); }},
                    SlotCall{"set_draw_page", [] { gfx.set_draw_page(0); }},
                    SlotCall{"set_palette", [] { gfx.set_palette(palette); }},
                    SlotCall{"show_page", [] { gfx.show_page(0); }},
                    SlotCall{"put_bitmap_masked", [] { gfx.put_bitmap_masked(no_bitmap, 0, 0); }},
                    SlotCall{"vline", [] { gfx.vline(0, 0, 1, 1); }},
                    SlotCall{"wait_retrace", [] { gfx.wait_retrace(); }}),
    [](const testing::TestParamInfo<SlotCall>& info) { return std::string(info.param.slot); });

// The generic state for a size as a driver would store it.
void derive(int32_t width, int32_t height, int32_t bytes_per_row) {
    // The globals must be stored before the call below, because the offsets and the centre are
    // worked out from them.
    screen_width = width;
    screen_height = height;
    row_bytes = bytes_per_row;
    init_generic_graphics();
}

// A mode's size and what must follow from it. In these rows row_bytes is a quarter of the width,
// as in 320 / 4 = 80.
struct Geometry {
    int32_t width, height, row_bytes;
    int32_t pages[4];
    int32_t page_dwords, center_x, center_y;
};

void PrintTo(const Geometry& g, std::ostream* os) {
    *os << g.width << "x" << g.height;
}

class PageOffsets : public testing::TestWithParam<Geometry> {};

TEST_P(PageOffsets, FollowTheSixtyFourKilobyteRule) {
    const Geometry& g = GetParam();
    derive(g.width, g.height, g.row_bytes);
    // A page takes row_bytes * height bytes and starts where the one before it ended, unless it
    // would then run past 65536; in that case it starts again at 0. For 320 x 400 a page is 32000
    // bytes: page 1 ends at 64000, page 2 would end at 96000 and so goes back to 0, and page 3
    // follows at 32000.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(page_offset[p], g.pages[p]) << "page " << p;
    // The page size in units of four bytes: 80 * 240 / 4 = 4800.
    EXPECT_EQ(page_dwords, g.page_dwords);
    EXPECT_EQ(center_x, g.center_x);
    EXPECT_EQ(center_y, g.center_y);
    // Row offsets count bytes within a page, not pixels, so they step by row_bytes and not by the
    // width.
    for (int32_t y = 0; y < g.height; ++y) ASSERT_EQ(row_offset[y], y * g.row_bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageOffsets,
                         testing::Values(
                             // 320 x 240: the fourth page would end at 76800 and starts again at 0.
                             Geometry{320, 240, 80, {0, 19200, 38400, 0}, 4800, 160, 120},
                             // 320 x 200: the fourth page ends at exactly 64000 and fits.
                             Geometry{320, 200, 80, {0, 16000, 32000, 48000}, 4000, 160, 100},
                             // 320 x 400: pages 0 and 2 are the same memory, as are 1 and 3.
                             Geometry{320, 400, 80, {0, 32000, 0, 32000}, 8000, 160, 200},
                             // A page over 32768 bytes leaves room for one page only.
                             Geometry{360, 480, 90, {0, 0, 0, 0}, 10800, 180, 240},
                             // 256 x 70: 4480-byte pages.
                             Geometry{256, 70, 64, {0, 4480, 8960, 13440}, 1120, 128, 35},
                             // A page of exactly 16 KiB: four of them end exactly at 65536.
                             Geometry{256, 256, 64, {0, 16384, 32768, 49152}, 4096, 128, 128}));

TEST(InitGenericGraphics, ReadsThePaletteBackFromTheDac) {
    test::set_bios_mode(0x13);
    // A DAC component has six bits and is at most 63, so 0xAA cannot come from the DAC: any entry
    // left unread shows up.
    std::memset(current_palette, 0xAA, sizeof current_palette);
    derive(320, 200, 80);
    // Compared with both the default table and the DAC's present contents, so the read must be
    // right and must also leave the DAC as it was.
    EXPECT_EQ(0, std::memcmp(current_palette, pc::default_vga_palette.data(), 768));
    EXPECT_EQ(0, std::memcmp(current_palette, pc::Machine::get().vga().dac().data(), 768));
    shutdown();
}

TEST(InitGenericGraphics, FillsTheElevenModeIndependentSlots) {
    derive(320, 200, 80);
    EXPECT_EQ(gfx.copy_bitmap, copy_bitmap);
    EXPECT_EQ(gfx.blit_bitmap, blit_bitmap);
    EXPECT_EQ(gfx.create_bitmap, create_bitmap);
    EXPECT_EQ(gfx.free_bitmap, free_bitmap);
    EXPECT_EQ(gfx.line, line);
    EXPECT_EQ(gfx.load_pcx, load_pcx);
    EXPECT_EQ(gfx.read_pcx_palette, read_pcx_palette);
    EXPECT_EQ(gfx.pcx_info, pcx_info);
    EXPECT_EQ(gfx.rectangle, rectangle);
    EXPECT_EQ(gfx.set_palette, set_palette);
    EXPECT_EQ(gfx.wait_retrace, wait_retrace);
    // The driver's slots are left alone: still the failing routines.
    auto r = test::run_in_child([] { gfx.put_pixel(0, 0, 1); });
    // Calling a slot that still fails ends the process, which is why the call was made in a child.
    EXPECT_EQ(r.out, unavailable_screen);
}

TEST(TextModes, AreSetThroughTheVideoBios) {
    pc::Machine& m = pc::Machine::get();
    set_text_mode_40();
    EXPECT_EQ(m.video_mode(), 0x01);
    // The register holds the number of columns less one: 0x27 is 39 and 0x4F is 79.
    EXPECT_EQ(m.vga().crtc(pc::vga::crtc::horizontal_display_end), 0x27) << "40 columns";
    set_text_mode();
    EXPECT_EQ(m.video_mode(), 0x03);
    EXPECT_EQ(m.vga().crtc(pc::vga::crtc::horizontal_display_end), 0x4F) << "80 columns";
    const auto& j = m.journal().entries();
    // Must stop the test when it fails, since size() - 2 would wrap round to a huge index on a
    // shorter journal.
    ASSERT_GE(j.size(), 2u);
    // Counted from the end, so entries made before these two calls do not matter.
    EXPECT_EQ(j[j.size() - 2], "int 10 ax=0001");
    EXPECT_EQ(j.back(), "int 10 ax=0003");
}

} // namespace
