// The Mode-X driver on the virtual PC: mode setting read back from the CRTC
// and the screen state, drawing read back from the video planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "harness/child_process.h"
#include "pc/devices/vga/scanout.h"
#include "pc/diagnostics/vga_watch.h"
#include "pc/machine/machine.h"
#include "platform/vga.h"
#include "tests/support/fatal_error.h"
#include "tests/support/guarded_bitmap.h"
#include "tests/support/machine.h"
#include "tests/support/screen.h"
#include <korvel/korvel.h>

namespace {

using test::Pixel;
namespace crtc = pc::vga::crtc;
namespace seq = pc::vga::seq;
namespace gc = pc::vga::gc;

using test::machine;
using test::vga;

// ---------------------------------------------------------------- mode set

struct ModeCase {
    // The number passed to init_modex. Since only the low byte of that argument counts, the values
    // 0 to 8 here are the mode numbers themselves.
    int mode;
    int32_t width, height, row_bytes;
    // Start of pages 0 to 3 in bytes within one plane. A page that would run past the plane's
    // 65536 bytes shares an earlier start: in mode 1 a fourth page would end at 4 * 19200 = 76800,
    // so page 3 is page 0 again.
    int32_t page_offsets[4];
    // One page's share of a plane in 32-bit units: width * height / 4 planes / 4 bytes. Mode 5
    // gives 360 * 282 / 16 = 6345.
    int32_t page_dwords;
    uint8_t misc;
    // Every CRTC register the mode set leaves, as REG=VALUE in hexadecimal
    // (0x13 is the offset the driver computes).
    const char* crtc;
};

// GoogleTest calls this to name the parameter in a failure message, where it would otherwise print
// the struct's raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "mode " << c.mode;
}

// The columns of a row depend on one another, so change them together. A row takes width / 4
// bytes, and register 13 holds half of that: 360 pixels are 90 bytes, and 45 is 2D. Modes 0 and 2,
// 3 and 6, and 4 and 7 differ only in register 09, which sets how many scan lines repeat each row;
// that doubles the height and leaves the timing as it was.
const ModeCase mode_cases[] = {
    {0,
     320,
     200,
     80,
     {0, 16000, 32000, 48000},
     4000,
     0x63,
     "00=5F 01=4F 02=50 03=82 04=54 05=80 06=BF 07=1F 09=41 10=9C 11=8E 12=8F 13=28 14=00 15=96 "
     "16=B9 17=E3"},
    {1,
     320,
     240,
     80,
     {0, 19200, 38400, 0},
     4800,
     0xE3,
     "00=5F 01=4F 02=50 03=82 04=54 05=80 06=0D 07=3E 09=41 10=EA 11=AC 12=DF 13=28 14=00 15=E7 "
     "16=06 17=E3"},
    {2,
     320,
     400,
     80,
     {0, 32000, 0, 32000},
     8000,
     0x63,
     "00=5F 01=4F 02=50 03=82 04=54 05=80 06=BF 07=1F 09=40 10=9C 11=8E 12=8F 13=28 14=00 15=96 "
     "16=B9 17=E3"},
    {3,
     360,
     240,
     90,
     {0, 21600, 43200, 0},
     5400,
     0xE7,
     "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 06=0D 07=3E 09=41 10=EA 11=8C 12=DF 13=2D 14=00 15=E7 "
     "16=06 17=E3"},
    {4,
     360,
     256,
     90,
     {0, 23040, 0, 23040},
     5760,
     0xE7,
     "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 06=2B 07=B2 09=61 10=0E 11=AC 12=FF 13=2D 14=00 15=07 "
     "16=1A 17=E3"},
    {5,
     360,
     282,
     90,
     {0, 25380, 0, 25380},
     6345,
     0xE7,
     "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 06=62 07=F0 09=61 10=37 11=89 12=33 13=2D 14=00 15=3C "
     "16=5C 17=E3"},
    {6,
     360,
     480,
     90,
     {0, 0, 0, 0},
     10800,
     0xE7,
     "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 06=0D 07=3E 09=40 10=EA 11=8C 12=DF 13=2D 14=00 15=E7 "
     "16=06 17=E3"},
    {7,
     360,
     512,
     90,
     {0, 0, 0, 0},
     11520,
     0xE7,
     "00=6B 01=59 02=5A 03=8E 04=5E 05=8A 06=2B 07=B2 09=60 10=0E 11=AC 12=FF 13=2D 14=00 15=07 "
     "16=1A 17=E3"},
    {8,
     256,
     70,
     64,
     {0, 4480, 8960, 13440},
     1120,
     0xE3,
     "00=5F 01=3F 02=40 03=A0 04=4F 05=04 06=0D 07=3E 09=47 10=EA 11=AC 12=DF 13=20 14=00 15=E7 "
     "16=06 17=E3"},
};

class ModeSet : public testing::TestWithParam<ModeCase> {
  protected:
    // The library's state is global to the process, so each case has to put it back. TearDown runs
    // even when an ASSERT has left the test body early, which a shutdown at the end of the body
    // would not.
    void TearDown() override { shutdown(); }
};

TEST_P(ModeSet, LeavesTheRegistersAndScreenStateOfItsRecord) {
    const ModeCase& c = GetParam();
    init_modex(uint32_t(c.mode));

    EXPECT_EQ(screen_width, c.width);
    EXPECT_EQ(screen_height, c.height);
    EXPECT_EQ(row_bytes, c.row_bytes);
    EXPECT_EQ(center_x, c.width / 2);
    EXPECT_EQ(center_y, c.height / 2);
    EXPECT_EQ(page_dwords, c.page_dwords);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(page_offset[p], c.page_offsets[p]) << "page " << p;
    // ASSERT rather than EXPECT, here and in the plane loop below, so that one wrong pitch ends
    // the test at its first bad entry and does not print hundreds of failures.
    for (int32_t y = 0; y < c.height; ++y) ASSERT_EQ(row_offset[y], y * c.row_bytes) << y;

    EXPECT_EQ(vga().misc_output(), c.misc);
    std::istringstream pairs(c.crtc);
    // Each word is two hexadecimal digits, an equals sign and two more digits: "13=28" gives
    // register 0x13 from the first two characters and the value 0x28, or 40, from the fourth on.
    for (std::string pair; pairs >> pair;) {
        unsigned reg = unsigned(std::stoul(pair.substr(0, 2), nullptr, 16));
        unsigned value = unsigned(std::stoul(pair.substr(3), nullptr, 16));
        EXPECT_EQ(vga().crtc(uint8_t(reg)), value) << "CRTC " << pair.substr(0, 2);
    }
    // Unchained, sequencer running, page 0 shown and drawn.
    EXPECT_EQ(vga().sequencer(seq::memory_mode), 0x06); // extended memory, odd/even off
    // Both reset bits have to be 1 for the sequencer to run; a mode set that left either one clear
    // would leave the display stopped.
    EXPECT_EQ(vga().sequencer(seq::reset), 0x03);
    EXPECT_EQ(vga().crtc(crtc::start_address_high), 0);
    EXPECT_EQ(vga().crtc(crtc::start_address_low), 0);
    EXPECT_EQ(draw_page, 0);
    // draw_base is the address of the draw page in the video window: 0xA0000 plus the page's
    // offset, which is 0 for page 0.
    EXPECT_EQ(draw_base, 0xA0000u);
    EXPECT_EQ(vram_selector, platform::conventional_selector());

    // The eleven driver slots lead to the planar routines.
    EXPECT_EQ(gfx.fill_box, &fill_box);
    EXPECT_EQ(gfx.put_bitmap, &put_bitmap);
    EXPECT_EQ(gfx.clear_page, &clear_page);
    EXPECT_EQ(gfx.get_pixel, &get_pixel);
    EXPECT_EQ(gfx.hline, &hline);
    EXPECT_EQ(gfx.put_pixel, &put_pixel);
    EXPECT_EQ(gfx.grab_bitmap, &grab_bitmap);
    EXPECT_EQ(gfx.set_draw_page, &set_draw_page);
    EXPECT_EQ(gfx.show_page, &show_page);
    EXPECT_EQ(gfx.put_bitmap_masked, &put_bitmap_masked);
    EXPECT_EQ(gfx.vline, &vline);

    // Every page is cleared to colour 0.
    int32_t covered = 0;
    // Finds where the last page ends, which is not always page 3: in mode 1 page 3 starts at 0,
    // and the end comes from page 2, 38400 + 240 * 80 = 57600. Bytes beyond that belong to no page
    // and are not checked.
    for (int32_t start : c.page_offsets)
        covered = std::max(covered, start + c.height * c.row_bytes);
    for (int p = 0; p < 4; ++p)
        for (int32_t i = 0; i < covered; ++i) ASSERT_EQ(vga().plane(p)[i], 0) << p << ":" << i;
}

INSTANTIATE_TEST_SUITE_P(AllModes, ModeSet, testing::ValuesIn(mode_cases),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST(ModeSetting, OnlyTheLowByteOfTheModeNumberCounts) {
    // 257 is 0x101, whose low byte is 1, so the values below are those of mode 1.
    init_modex(257);
    EXPECT_EQ(screen_width, 320);
    EXPECT_EQ(screen_height, 240);
    EXPECT_EQ(vga().crtc(crtc::vertical_total), 0x0D);
    EXPECT_EQ(vga().misc_output(), 0xE3);
    shutdown();
}

TEST(ModeSetting, SwitchingModesRecomputesEverything) {
    init_modex(6);
    // No shutdown comes between the two mode sets. Mode 6 puts all four pages at 0 and uses
    // 90-byte rows, so anything left over from it would show below as a page 3 at 0 or an offset
    // register of 0x2D.
    init_modex(8);
    EXPECT_EQ(screen_width, 256);
    EXPECT_EQ(row_bytes, 64);
    EXPECT_EQ(page_offset[3], 13440);
    EXPECT_EQ(vga().crtc(crtc::offset), 0x20);
    EXPECT_EQ(vga().crtc(crtc::maximum_scan_line), 0x47);
    shutdown();
}

// ------------------------------------------------ the picture each mode shows

// The frame the machine would show now, from the latched start address.
pc::Frame compose() {
    pc::Frame f;
    // Uses the start address the beam has latched, not the one in the CRTC registers, since a new
    // start address takes effect only at a retrace.
    pc::compose_frame(vga(), machine().displayed_start(), f);
    return f;
}

// What the CRTC puts on the monitor, which need not be the screen size the library reports: mode 8
// has 70 rows to draw on and shows 60.
struct Visible {
    int mode;
    uint32_t width, height;
    double hz;
};

void PrintTo(const Visible& v, std::ostream* os) {
    *os << "mode " << v.mode;
}

class ModeXPicture : public testing::TestWithParam<Visible> {
  protected:
    void TearDown() override { shutdown(); }
};

TEST_P(ModeXPicture, HasTheSizeAndRateTheCrtcGives) {
    const Visible& v = GetParam();
    init_modex(uint32_t(v.mode));
    pc::Frame f = compose();
    EXPECT_EQ(f.width, v.width);
    EXPECT_EQ(f.height, v.height);

    // The rate the machine runs at: retrace starts over ten seconds of
    // machine time.
    pc::Machine& m = machine();
    // Counts retrace starts over 10^13 picoseconds, which is ten seconds, and divides by 10. Only
    // whole frames are counted, so the result moves in steps of 0.1: at 70.09 Hz it is 70.0 or
    // 70.1. That is why the tolerance for the counted rate is 0.15, while the computed rate is
    // held to 0.01.
    uint32_t first = m.frame_number();
    pc::Picoseconds from = m.clock().now();
    m.run_until(from + 10'000'000'000'000);
    double counted = (m.frame_number() - first) / 10.0;
    const pc::CrtcTiming& t = m.beam().timing();
    std::printf("mode %d: %u x %u visible, %u of %u lines, %.2f MHz dot clock, %.3f Hz "
                "(%.1f frames a second counted)\n",
                v.mode, f.width, f.height, t.display_lines, t.total_lines, t.dot_clock_hz / 1e6,
                t.refresh_hz(), counted);
    EXPECT_NEAR(t.refresh_hz(), v.hz, 0.01);
    EXPECT_NEAR(counted, v.hz, 0.15);
}

// The rates follow from the registers in mode_cases. Mode 1 has 800 dots a line at 25.175 MHz and
// 527 lines a frame, so 25175000 / 800 / 527 = 59.71. Mode 3 has 896 dots at 28.322 MHz over the
// same 527 lines, which gives 59.98. Mode 0 has 449 lines of 800 dots, hence 70.09.
INSTANTIATE_TEST_SUITE_P(AllModes, ModeXPicture,
                         testing::Values(Visible{0, 320, 200, 70.09}, Visible{1, 320, 240, 59.71},
                                         Visible{2, 320, 400, 70.09}, Visible{3, 360, 240, 59.98},
                                         Visible{4, 360, 256, 56.75}, Visible{5, 360, 282, 51.65},
                                         Visible{6, 360, 480, 59.98}, Visible{7, 360, 512, 56.75},
                                         Visible{8, 256, 60, 59.71}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST(ModeSetting, Mode8ShowsOnlyTheRowsItsScanLinesReach) {
    // Register 09 is 0x47 here, and its low five bits, 7, mean eight scan lines for each row. The
    // 480 visible lines therefore reach 480 / 8 = 60 rows, 0 to 59, although rows 60 to 69 exist
    // in memory and can be drawn on.
    init_modex(8);
    gfx.hline(0, 255, 59, 5);
    gfx.hline(0, 255, 60, 6);
    pc::Frame f = compose();
    ASSERT_EQ(f.height, 60u);
    EXPECT_EQ(f.pixels[59 * 256 + 100], 5);
    EXPECT_EQ(std::count(f.pixels.begin(), f.pixels.end(), 6), 0);
    shutdown();
}

class InvalidMode : public testing::TestWithParam<uint32_t> {};

TEST_P(InvalidMode, IsAFatalErrorBeforeAnythingIsTouched) {
    uint32_t mode = GetParam();
    // A fatal error ends the process, so the call runs in a child and the parent judges its exit
    // status and its two output streams.
    auto r = harness::run_in_child([mode] {
        // Runs inside the exit sequence's std::exit, after fatal_error.
        static auto untouched_slot = gfx.put_pixel;
        // std::atexit takes a plain function pointer, so this lambda cannot capture anything;
        // untouched_slot is static so that it can still be read here. The handler has to be
        // registered before init_modex, which does not return.
        std::atexit([] {
            bool bios_called = false;
            // The machine's journal lists the BIOS calls made, so an entry for interrupt 10 with
            // AX 0013 would show that the mode set had begun before the number was rejected.
            for (const std::string& e : test::machine().journal().entries())
                if (e == "int 10 ax=0013") bios_called = true;
            std::fprintf(stderr, "slots %s, mode 13 %s\n",
                         gfx.put_pixel == untouched_slot ? "untouched" : "changed",
                         bios_called ? "set" : "never set");
        });
        init_modex(mode);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nMode-X init failed -- invalid mode number.\n");
    // The order matters: the fatal line is written first, and the handler's line follows once the
    // exit sequence reaches std::exit.
    EXPECT_EQ(r.err, test::fatal_line("Mode-X init failed -- invalid mode number.") +
                         "slots untouched, mode 13 never set\n");
}

// 9 is the first number past the last mode, 255 the largest low byte, and 265 is 0x109, whose low
// byte is 9 again.
INSTANTIATE_TEST_SUITE_P(NineAndAbove, InvalidMode, testing::Values(9u, 255u, 265u));

// --------------------------------------------------------- drawing routines

// Mode 1 drawn on page 1 (the hidden page), so that draw_base counts.
class Planar : public testing::Test {
  protected:
    // The snapshot comes last, so that the page clearing done by the mode set does not count as
    // drawing. With page 1 as the draw page, a routine that ignored the page would write 19200
    // bytes too low, on page 0, and drawn() would report it as stray.
    void SetUp() override {
        init_modex(1);
        gfx.set_draw_page(1);
        before = test::snapshot();
    }
    void TearDown() override { shutdown(); }

    // The pixels drawn since SetUp (or the last remember()), with a check that
    // nothing outside page 1's pixels changed.
    std::vector<Pixel> drawn() {
        // Pixels come back row by row from the top, and left to right within a row; the expected
        // lists are built in that order. Only changes are seen: a pixel redrawn in the colour it
        // already had is missing from the result. The call does not move the baseline, so use
        // remember() before checking a second drawing by itself.
        size_t stray = 0;
        auto px = test::changed_pixels(before, uint32_t(page_offset[1]), &stray);
        EXPECT_EQ(stray, 0u) << "bytes changed outside page 1";
        return px;
    }
    void remember() { before = test::snapshot(); }

    // Both ends are included, and x1 must not be greater than x2, or the run is empty.
    static std::vector<Pixel> row_run(int32_t x1, int32_t x2, int32_t y, uint8_t c) {
        std::vector<Pixel> v;
        for (int32_t x = x1; x <= x2; ++x) v.push_back({x, y, c});
        return v;
    }

    test::Planes before;
};

struct HlineCase {
    // x1 and x2 are passed to hline as they stand, in either order; first and last are the
    // leftmost and rightmost pixels expected.
    int32_t x1, x2, first, last;
};

void PrintTo(const HlineCase& c, std::ostream* os) {
    *os << "hline " << c.x1 << ".." << c.x2;
}

class Hline : public Planar, public testing::WithParamInterface<HlineCase> {};

TEST_P(Hline, DrawsExactlyItsPixelsInclusive) {
    const HlineCase& c = GetParam();
    gfx.hline(c.x1, c.x2, 7, 0x1234); // only the low byte of the colour counts
    EXPECT_EQ(drawn(), row_run(c.first, c.last, 7, 0x34));
}

// Pixel x lies in byte x / 4 on plane x AND 3, so a line is a masked left byte, whole bytes
// between, and a masked right byte. For 3..4 these are byte 0 with mask 0x08 and byte 1 with mask
// 0x01. For 2..301 they are byte 0 with mask 0x0C, 74 whole bytes, and byte 75 with mask 0x03.
INSTANTIATE_TEST_SUITE_P(
    MaskCases, Hline,
    testing::Values(HlineCase{5, 10, 5, 10}, HlineCase{10, 5, 5, 10}, // either order
                    HlineCase{5, 6, 5, 6},                            // one group, planes 1 and 2
                    HlineCase{3, 4, 3, 4},                            // two edge bytes, no middle
                    HlineCase{0, 319, 0, 319}, // edges with mask 0x0F, 78 bytes between
                    HlineCase{0, 0, 0, 0}, HlineCase{319, 319, 319, 319},
                    HlineCase{4, 7, 4, 7},   // one whole group
                    HlineCase{3, 8, 3, 8},   // middle of one byte
                    HlineCase{1, 22, 1, 22}, // a 32-bit store and a byte in the middle
                    HlineCase{2, 301, 2, 301}));

TEST_F(Planar, HlineUsesTheRowPitchOfA360PixelMode) {
    // The mode set puts the draw page back to 0 and changes the planes, so the fixture's snapshot
    // is out of date: remember() takes a new one, and the comparison uses base 0 rather than page
    // 1. Row 239 starts at 239 * 90 = 21510; with a pitch of 80 the line would start at 19120, in
    // row 212.
    init_modex(3);
    remember();
    gfx.hline(359, 0, 239, 9);
    EXPECT_EQ(test::changed_pixels(before, 0), row_run(0, 359, 239, 9));
}

TEST_F(Planar, VlineDrawsItsRowsInEitherOrder) {
    gfx.vline(6, 10, 5, 3);
    std::vector<Pixel> want;
    for (int32_t y = 5; y <= 10; ++y) want.push_back({6, y, 3});
    EXPECT_EQ(drawn(), want);
    remember();
    gfx.vline(319, 239, 239, 4);
    EXPECT_EQ(drawn(), (std::vector<Pixel>{{319, 239, 4}}));
}

TEST_F(Planar, FillBoxFillsItsRowsAndNothingWhenEmpty) {
    // A height of zero or less draws nothing. A loop that counted down to zero without testing
    // first would instead run on from here.
    gfx.fill_box(10, 10, 5, 0, 7);
    gfx.fill_box(10, 10, 5, -3, 7);
    EXPECT_TRUE(drawn().empty());
    // The arguments are x, y, width and height, so this covers columns 3 to 9 of rows 4 and 5. Of
    // the colour 0x105 only the low byte, 5, is stored.
    gfx.fill_box(3, 4, 7, 2, 0x105);
    std::vector<Pixel> want = row_run(3, 9, 4, 5), second = row_run(3, 9, 5, 5);
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(drawn(), want);
}

TEST_F(Planar, ClearPageFillsExactlyThePage) {
    // Written straight into the planes, past the drawing routines, so that each byte off the page
    // has a known value that is neither the clear colour nor 0. Page 1 is bytes 19200 to 38399,
    // and a clear one byte too long or too short fails at that byte.
    for (int p = 0; p < 4; ++p) std::memset(vga().plane(p), 0xAA, pc::Vga::plane_size);
    gfx.clear_page(0x305);
    for (int p = 0; p < 4; ++p) {
        const uint8_t* plane = vga().plane(p);
        for (uint32_t i = 0; i < pc::Vga::plane_size; ++i) {
            bool inside = i >= 19200 && i < 38400;
            ASSERT_EQ(plane[i], inside ? 0x05 : 0xAA) << "plane " << p << " byte " << i;
        }
    }
}

TEST_F(Planar, PixelsReadBackFromTheirOwnPage) {
    // These neighbours lie in different bytes and planes: x = 7 is byte 1 of plane 3, and x = 8 is
    // byte 2 of plane 0.
    gfx.put_pixel(7, 9, 0x2A);
    gfx.put_pixel(8, 9, 0x2B);
    EXPECT_EQ(drawn(), (std::vector<Pixel>{{7, 9, 0x2A}, {8, 9, 0x2B}}));
    EXPECT_EQ(gfx.get_pixel(7, 9), 0x2A);
    EXPECT_EQ(gfx.get_pixel(8, 9), 0x2B);
    gfx.set_draw_page(0);
    EXPECT_EQ(gfx.get_pixel(7, 9), 0);
    EXPECT_EQ(vga().graphics(gc::read_map_select), 7 & 3); // follows x AND 3
}

TEST_F(Planar, PageNumbersCountByTheirLowTwoBits) {
    // 6 AND 3 is 2, so the base moves by 2 * 19200 = 38400. Below, 5 AND 3 is 1, and its start
    // 19200 is 0x4B00, which the CRTC takes as 0x4B in the high register and 0x00 in the low one.
    gfx.set_draw_page(6);
    EXPECT_EQ(draw_page, 2);
    EXPECT_EQ(draw_base, 0xA0000u + 38400u);
    gfx.show_page(5);
    EXPECT_EQ(vga().crtc(crtc::start_address_high), 19200 >> 8);
    EXPECT_EQ(vga().crtc(crtc::start_address_low), 19200 & 0xFF);
    EXPECT_EQ(machine().displayed_start(), 19200u);
}

TEST_F(Planar, InMode1ClearingPage3ClearsPage0) {
    gfx.set_draw_page(0);
    gfx.fill_box(0, 0, 320, 240, 9);
    gfx.set_draw_page(3);
    gfx.clear_page(0);
    gfx.set_draw_page(0);
    // The loop samples the page. A step of 3 in x still visits the four planes in turn, since x
    // AND 3 runs 0, 3, 2, 1, so a plane left uncleared would be found.
    for (int32_t y = 0; y < 240; y += 7)
        for (int32_t x = 0; x < 320; x += 3) ASSERT_EQ(gfx.get_pixel(x, y), 0);
}

class SharedPage : public testing::TestWithParam<int> {};

TEST_P(SharedPage, EveryPageNumberIsTheShownPage) {
    init_modex(uint32_t(GetParam()));
    // In these modes a page takes 43200 or 46080 bytes of a plane, so a second one does not fit.
    // Each page number draws in a column of its own, and the three pixels must then be found
    // together at offset 0.
    for (int32_t p = 1; p < 4; ++p) {
        gfx.set_draw_page(p);
        gfx.put_pixel(10 + p, 20, uint32_t(p));
    }
    gfx.show_page(2);
    EXPECT_EQ(machine().displayed_start(), 0u);
    for (int32_t p = 1; p < 4; ++p) EXPECT_EQ(test::pixel_at(0, 10 + p, 20), p);
    shutdown();
}

INSTANTIATE_TEST_SUITE_P(Modes6And7, SharedPage, testing::Values(6, 7));

// ----------------------------------------------------------------- bitmaps

Bitmap* numbered_bitmap(int32_t w, int32_t h, bool with_holes = false) {
    Bitmap* b = gfx.create_bitmap(w, h);
    // The colours run from 1 to 250 and do not repeat within 250 pixels, so a column on the wrong
    // plane or byte shows as a wrong colour. Zero comes only from with_holes, at pixels 0, 3, 6
    // and so on; it must not come otherwise, because colour 0 cannot be seen on a cleared page.
    for (int32_t i = 0; i < w * h; ++i)
        b->pixels[i] = with_holes && i % 3 == 0 ? 0 : uint8_t(1 + (i * 37) % 250);
    return b;
}

std::vector<Pixel> bitmap_pixels(const Bitmap* b, int32_t x, int32_t y, bool skip_zero) {
    // Lists what a put at (x, y) should draw, in the order drawn() uses. With skip_zero it follows
    // the masked put. Nothing is clipped here, so positions off the screen are listed too.
    std::vector<Pixel> v;
    for (int32_t r = 0; r < b->height; ++r)
        for (int32_t c = 0; c < b->width; ++c) {
            uint8_t colour = b->pixels[r * b->width + c];
            if (!skip_zero || colour) v.push_back({x + c, y + r, colour});
        }
    return v;
}

struct BitmapCase {
    int32_t x, width;
};

void PrintTo(const BitmapCase& c, std::ostream* os) {
    *os << "x " << c.x << " width " << c.width;
}

class PutBitmap : public Planar, public testing::WithParamInterface<BitmapCase> {};

TEST_P(PutBitmap, LandsEveryColumnOnItsPlaneAndByte) {
    auto [x, w] = GetParam();
    Bitmap* b = numbered_bitmap(w, 3);
    gfx.put_bitmap(b, x, 11);
    EXPECT_EQ(drawn(), bitmap_pixels(b, x, 11, false));
    // A put goes through the planes in four passes, starting at the plane of x, and selects the
    // plane even when no column falls on it: with x = 0 and width 1 only plane 0 gets a pixel, yet
    // the mask ends as 8, for plane 3.
    EXPECT_EQ(vga().sequencer(seq::map_mask), 1u << ((x + 3) & 3)); // the fourth pass's plane
}

TEST_P(PutBitmap, MaskedLeavesColourZeroPixelsAlone) {
    auto [x, w] = GetParam();
    // The background has to differ from the bitmap's colours, or a drawn pixel would count as
    // unchanged. In numbered_bitmap colour 200 first comes at pixel 127, and the largest case here
    // has 20 * 3 = 60 pixels. Keep this in mind when adding wider cases.
    gfx.fill_box(0, 10, 320, 5, 200);
    remember();
    Bitmap* b = numbered_bitmap(w, 3, true);
    gfx.put_bitmap_masked(b, x, 11);
    EXPECT_EQ(drawn(), bitmap_pixels(b, x, 11, true));
    // In the first row the holes are the columns divisible by 3, and they must still show the
    // background.
    for (int32_t c = 0; c < w; c += 3) EXPECT_EQ(gfx.get_pixel(x + c, 11), 200);
}

INSTANTIATE_TEST_SUITE_P(
    OffsetsAndWidths, PutBitmap,
    testing::Values(BitmapCase{1, 5}, // planes 1, 2, 3, 0 with 2, 1, 1, 1 bytes a row
                    BitmapCase{0, 1}, BitmapCase{3, 1}, BitmapCase{2, 2}, BitmapCase{0, 4},
                    BitmapCase{3, 4}, BitmapCase{2, 7}, BitmapCase{1, 9}, BitmapCase{3, 17},
                    BitmapCase{300, 20}));

TEST_F(Planar, MaskedPutOfAnAllZeroBitmapChangesNothing) {
    gfx.fill_box(0, 0, 40, 40, 77);
    remember();
    // The pixels are not written here, so the test relies on create_bitmap returning them as zero.
    Bitmap* b = gfx.create_bitmap(13, 9);
    gfx.put_bitmap_masked(b, 2, 3);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(Planar, ABitmapWithoutPixelsDrawsNothing) {
    Bitmap* flat = gfx.create_bitmap(8, 0);
    Bitmap* thin = gfx.create_bitmap(0, 8);
    gfx.put_bitmap(flat, 5, 5);
    gfx.put_bitmap_masked(thin, 5, 5);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(Planar, GrabReadsTheScreenAndPutGivesItBack) {
    // The pattern changes by 5 for each column and 11 for each row, so a grab off by one in either
    // direction reads other values.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) gfx.put_pixel(x, y, uint32_t(x * 5 + y * 11));
    remember();
    Bitmap* b = gfx.create_bitmap(11, 4);
    gfx.grab_bitmap(b, 3, 5);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 11; ++c)
            ASSERT_EQ(b->pixels[r * 11 + c], uint8_t((3 + c) * 5 + (5 + r) * 11)) << c << "," << r;
    // Putting the grabbed pixels back where they came from must change no byte; this checks that
    // grab and put agree on the plane order, starting here at plane 3.
    gfx.put_bitmap(b, 3, 5);
    EXPECT_TRUE(drawn().empty());
}

// Calls wholly off the screen, with coordinates far enough out that a span
// computed from them could wrap round the whole window or the whole megabyte:
// drawing off the screen is clipped, so they change no byte in conventional
// memory or in the planes, and the bitmap's neighbours in host memory stay
// untouched (the sanitizer build watches the row table). Should a store get
// through, it shows as one of the call's own colours.
struct OffScreenCall {
    const char* name;
    void (*call)(Bitmap* b);
    std::vector<uint8_t> colours; // what the call may store; none for a read
};

void PrintTo(const OffScreenCall& c, std::ostream* os) {
    *os << c.name;
}

class OffScreen : public Planar, public testing::WithParamInterface<OffScreenCall> {};

// Bitmap pixels 1 to 45, so that any of them stored shows as a bitmap's.
constexpr int32_t off_screen_width = 9, off_screen_height = 5;
std::vector<uint8_t> bitmap_colours() {
    std::vector<uint8_t> v;
    for (int i = 1; i <= off_screen_width * off_screen_height; ++i) v.push_back(uint8_t(i));
    return v;
}

TEST_P(OffScreen, ChangesOnlyWhatItDrawsAndStaysInsideTheMachine) {
    const OffScreenCall& c = GetParam();
    pc::Machine& m = machine();
    // The bitmap has guard bytes around it in host memory, so a grab that wrote beside it is
    // noticed in a normal build as well.
    test::Guarded guarded(off_screen_width, off_screen_height);
    Bitmap* b = guarded.bitmap();
    for (int32_t i = 0; i < off_screen_width * off_screen_height; ++i)
        b->pixels[i] = uint8_t(1 + i);
    const std::vector<uint8_t> pixels_before(b->pixels,
                                             b->pixels + off_screen_width * off_screen_height);
    const std::vector<uint8_t> memory_before(m.memory(), m.memory() + pc::Machine::memory_size);
    remember();

    c.call(b);

    EXPECT_TRUE(guarded.guards_intact());
    // With an empty colour list, as for the reads, any changed value counts as foreign.
    auto foreign = [&](uint8_t now) {
        return std::find(c.colours.begin(), c.colours.end(), now) == c.colours.end();
    };
    // The two counts separate the failures. Only changed above zero means that the call's own
    // colour got through the clipping; not_drawn above zero means that something else was
    // overwritten. Both must be 0.
    size_t changed = 0, not_drawn = 0;
    for (uint32_t a = 0; a < pc::Machine::memory_size; ++a)
        if (m.memory()[a] != memory_before[a]) {
            ++changed;
            if (foreign(m.memory()[a])) ++not_drawn;
        }
    const test::Planes after = test::snapshot();
    for (int p = 0; p < 4; ++p)
        for (uint32_t i = 0; i < pc::Vga::plane_size; ++i)
            if (after[p][i] != before[p][i]) {
                ++changed;
                if (foreign(after[p][i])) ++not_drawn;
            }
    EXPECT_EQ(not_drawn, 0u) << "bytes changed to a value the call does not draw";
    EXPECT_EQ(changed, 0u) << "a call wholly off the screen changed the machine";
    EXPECT_EQ(std::vector<uint8_t>(b->pixels, b->pixels + off_screen_width * off_screen_height),
              pixels_before)
        << "a grab wholly off the screen keeps the bitmap as it was";
}

// Several cases would look valid to a check of one axis alone: columns 0 to 3 of the hline are on
// the screen, but row 600 is not. Others overflow in 32 bits: 2147483600 + 100 wraps to
// -2147483596, so a right edge computed that way would seem to lie left of the screen.
INSTANTIATE_TEST_SUITE_P(
    WildCoordinates, OffScreen,
    testing::Values(
        OffScreenCall{"put_pixel", [](Bitmap*) { gfx.put_pixel(-5, 1000, 1); }, {1}},
        OffScreenCall{"get_pixel", [](Bitmap*) { (void)gfx.get_pixel(400, -7); }, {}},
        OffScreenCall{"hline", [](Bitmap*) { gfx.hline(-1, 3, 600, 2); }, {2}},
        OffScreenCall{"vline", [](Bitmap*) { gfx.vline(3, 700, 710, 2); }, {2}},
        OffScreenCall{
            "fill_box", [](Bitmap*) { gfx.fill_box(2147483600, -2147483600, 100, 2, 3); }, {3}},
        OffScreenCall{"put_bitmap", [](Bitmap* b) { gfx.put_bitmap(b, -3, 700); },
                      bitmap_colours()},
        OffScreenCall{"put_bitmap_masked",
                      [](Bitmap* b) { gfx.put_bitmap_masked(b, 2147483647, -1); },
                      bitmap_colours()},
        OffScreenCall{"grab_bitmap", [](Bitmap* b) { gfx.grab_bitmap(b, -3, 2000); }, {}},
        OffScreenCall{
            "rectangle", [](Bitmap*) { gfx.rectangle(2147483600, 2147483600, 100, 2, 4); }, {4}}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls partly on the screen draw exactly the pixels of the whole call that
// lie on it: the pixels it would draw on a screen without edges, less those
// off this one.
struct ClipCase {
    const char* name;
    void (*draw)(Bitmap* b);
    // Builds the expected pixels apart from the library's clipping; the test then drops those off
    // the screen. The list may be in any order but must name each pixel once.
    std::vector<Pixel> (*whole)(const Bitmap* b); // the call's pixels, on and off the screen
};

void PrintTo(const ClipCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<Pixel> box_pixels(int32_t x1, int32_t x2, int32_t y1, int32_t y2, uint8_t c) {
    std::vector<Pixel> v;
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x) v.push_back({x, y, c});
    return v;
}

class Clipped : public Planar, public testing::WithParamInterface<ClipCase> {};

TEST_P(Clipped, DrawsThePartOfTheCallOnTheScreen) {
    const ClipCase& c = GetParam();
    Bitmap* b = numbered_bitmap(9, 5, true);
    c.draw(b);
    std::vector<Pixel> want;
    // 320 and 240 are the size of mode 1, which the fixture sets.
    for (const Pixel& p : c.whole(b)) // colour 0 does not show on the cleared page
        if (p.x >= 0 && p.x < 320 && p.y >= 0 && p.y < 240 && p.colour != 0) want.push_back(p);
    // drawn() reports pixels in sorted order, but a rectangle's list holds its right side first
    // and then its bottom, so the order has to be made the same.
    std::sort(want.begin(), want.end());
    ASSERT_FALSE(want.empty()) << "a case must reach the screen";
    EXPECT_EQ(drawn(), want);
}

// A whole list need only be right on the screen. For the hline from INT32_MIN to INT32_MAX it
// names columns -5 to 330, because four billion pixels could not be listed and the rest would be
// dropped anyway.
INSTANTIATE_TEST_SUITE_P(
    OverTheEdges, Clipped,
    testing::Values(
        ClipCase{"hline_from_left_of_the_screen", [](Bitmap*) { gfx.hline(-1, 5, 0, 7); },
                 [](const Bitmap*) { return box_pixels(-1, 5, 0, 0, 7); }},
        ClipCase{"hline_past_the_right_reversed", [](Bitmap*) { gfx.hline(330, 310, 239, 7); },
                 [](const Bitmap*) { return box_pixels(310, 330, 239, 239, 7); }},
        ClipCase{"hline_over_the_whole_row",
                 [](Bitmap*) { gfx.hline(INT32_MIN, INT32_MAX, 100, 7); },
                 [](const Bitmap*) { return box_pixels(-5, 330, 100, 100, 7); }},
        ClipCase{"vline_from_above", [](Bitmap*) { gfx.vline(0, -5, 3, 7); },
                 [](const Bitmap*) { return box_pixels(0, 0, -5, 3, 7); }},
        ClipCase{"vline_past_the_bottom_reversed", [](Bitmap*) { gfx.vline(319, 250, 230, 7); },
                 [](const Bitmap*) { return box_pixels(319, 319, 230, 250, 7); }},
        ClipCase{"fill_box_over_the_top_left", [](Bitmap*) { gfx.fill_box(-2, -3, 6, 5, 7); },
                 [](const Bitmap*) { return box_pixels(-2, 3, -3, 1, 7); }},
        ClipCase{"fill_box_over_the_bottom_right",
                 [](Bitmap*) { gfx.fill_box(317, 237, 10, 10, 7); },
                 [](const Bitmap*) { return box_pixels(317, 326, 237, 246, 7); }},
        ClipCase{"rectangle_over_the_top_left", [](Bitmap*) { gfx.rectangle(-3, -3, 10, 10, 7); },
                 [](const Bitmap*) {
                     // The rectangle covers columns and rows -3 to 6, so its top and left sides
                     // are off the screen and are left out. The right side and the bottom share
                     // the corner (6, 6), which drawn() reports once.
                     std::vector<Pixel> v = box_pixels(6, 6, -3, 6, 7),
                                        bottom = box_pixels(-3, 6, 6, 6, 7);
                     v.insert(v.end(), bottom.begin(), bottom.end());
                     v.erase(std::find(v.begin(), v.end(), Pixel{6, 6, 7})); // drawn twice
                     return v;
                 }},
        ClipCase{"put_bitmap_over_the_left", [](Bitmap* b) { gfx.put_bitmap(b, -3, 1); },
                 [](const Bitmap* b) { return bitmap_pixels(b, -3, 1, false); }},
        ClipCase{"put_bitmap_over_the_top_left", [](Bitmap* b) { gfx.put_bitmap(b, -6, -4); },
                 [](const Bitmap* b) { return bitmap_pixels(b, -6, -4, false); }},
        ClipCase{"put_bitmap_over_the_bottom_right", [](Bitmap* b) { gfx.put_bitmap(b, 313, 237); },
                 [](const Bitmap* b) { return bitmap_pixels(b, 313, 237, false); }},
        ClipCase{"put_bitmap_masked_over_the_bottom_left",
                 [](Bitmap* b) { gfx.put_bitmap_masked(b, -1, 236); },
                 [](const Bitmap* b) { return bitmap_pixels(b, -1, 236, true); }},
        ClipCase{"put_bitmap_masked_over_the_right",
                 [](Bitmap* b) { gfx.put_bitmap_masked(b, 314, 100); },
                 [](const Bitmap* b) { return bitmap_pixels(b, 314, 100, true); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Planar, GrabOverTheEdgeReadsThePartOnTheScreenAndKeepsTheRest) {
    for (int32_t y = 230; y < 240; ++y)
        for (int32_t x = 0; x < 10; ++x) gfx.put_pixel(x, y, uint32_t(1 + x * 5 + y * 11));
    test::Guarded guarded(11, 4, 0xEE);
    // Of the 11 by 4 bitmap, columns 3 to 10 fall on x = 0 to 7 and rows 0 and 1 on y = 238 and
    // 239. The other pixels must keep the fill value 0xEE.
    gfx.grab_bitmap(guarded.bitmap(), -3, 238);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 11; ++c) {
            const int32_t x = c - 3, y = 238 + r;
            const bool on_screen = x >= 0 && y < 240;
            ASSERT_EQ(guarded.at(c, r), on_screen ? uint8_t(1 + x * 5 + y * 11) : 0xEE)
                << c << ", " << r;
        }
    EXPECT_TRUE(guarded.guards_intact());
}

// ---------------------------------------------------------------- show_page

TEST_F(Planar, ShowPageReturnsAtTheNextRetraceStartWithItsPageLatched) {
    pc::Machine& m = machine();
    uint32_t frame = m.frame_number();
    gfx.show_page(1);
    // Time is the machine's own clock, so the return can be checked to the exact moment a retrace
    // starts, with no allowance for the host's speed.
    EXPECT_TRUE(m.beam().retrace_starts_at(m.clock().now()));
    EXPECT_EQ(m.frame_number(), frame + 1);
    EXPECT_EQ(m.displayed_start(), 19200u);
}

TEST_F(Planar, ShowPageCalledInARetraceWaitsForTheNextOne) {
    pc::Machine& m = machine();
    gfx.wait_retrace();
    const pc::Picoseconds period = m.beam().timing().frame_period();
    const pc::Picoseconds retrace = m.clock().now();
    ASSERT_EQ(platform::in8(pc::vga::port::input_status_1) &
                  pc::vga::input_status::vertical_retrace,
              0); // the program last saw no retrace
    // The program arrives 10 us into the next retrace.
    m.run_until(retrace + period + 10'000'000);
    ASSERT_TRUE(m.beam().in_retrace(m.clock().now()));
    // Read after the second retrace has begun, so that frame is already counted, and the one
    // show_page waits for must add exactly one. Returning at once in the retrace under way would
    // leave the number unchanged.
    uint32_t frame = m.frame_number();
    gfx.show_page(2);
    // One frame on (to the rounding of line times to picoseconds).
    EXPECT_NEAR(double(m.clock().now() - retrace), double(2 * period), 2.0);
    EXPECT_TRUE(m.beam().retrace_starts_at(m.clock().now()));
    EXPECT_EQ(m.frame_number(), frame + 1);
    EXPECT_EQ(m.displayed_start(), 38400u);
}

// ---------------------------------------------------------------- the inspector's pages

// Every mode's pages as the library lays them out (its page size: a plane's
// share of width x height), against what the inspector makes of the VGA:
// the page size, how many differ, and the page it names displayed as the
// library shows each of its four pages in turn (in mode 1 page 3 is page 0).
// Mode 8's pages hold all 70 rows the program draws, though the CRTC shows
// 60 of them: four pages, not the fourteen of them a plane would hold.
struct PageCase {
    // page_bytes is width * height / 4, with the library's height rather than the visible one:
    // mode 8 gives 256 * 70 / 4 = 4480. page_count is the number of different pages, so it matches
    // the distinct values in named.
    uint32_t mode;
    uint32_t page_bytes, page_count;
    std::array<uint32_t, 4> named; // the page named displayed when page 0, 1, 2, 3 is shown
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << "mode " << c.mode;
}

class InspectorPages : public testing::TestWithParam<PageCase> {};

TEST_P(InspectorPages, AreTheLibrarysPages) {
    const PageCase& c = GetParam();
    pc::VgaWatch inspection(machine());
    korvel::init_modex(c.mode);
    for (int32_t page = 0; page < 4; ++page) {
        gfx.show_page(page);
        gfx.wait_retrace();
        const pc::VgaSnapshot s = inspection.snapshot();
        EXPECT_EQ(s.page_bytes, c.page_bytes) << "page " << page << " shown";
        EXPECT_EQ(s.page_count, c.page_count) << "page " << page << " shown";
        // Compared as an optional, so a snapshot that names no displayed page fails too.
        EXPECT_EQ(s.displayed_page, std::optional<uint32_t>(c.named[size_t(page)]))
            << "page " << page << " shown";
    }
    // There is no TearDown in this class. The checks above are EXPECTs, which do not leave the
    // test, so this line is reached even after a failure; an ASSERT in the loop would skip it.
    korvel::shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    AllModes, InspectorPages,
    testing::Values(PageCase{0, 16000, 4, {0, 1, 2, 3}}, PageCase{1, 19200, 3, {0, 1, 2, 0}},
                    PageCase{2, 32000, 2, {0, 1, 0, 1}}, PageCase{3, 21600, 3, {0, 1, 2, 0}},
                    PageCase{4, 23040, 2, {0, 1, 0, 1}}, PageCase{5, 25380, 2, {0, 1, 0, 1}},
                    PageCase{6, 43200, 1, {0, 0, 0, 0}}, PageCase{7, 46080, 1, {0, 0, 0, 0}},
                    PageCase{8, 4480, 4, {0, 1, 2, 3}}),
    [](const testing::TestParamInfo<PageCase>& i) {
        return "Mode" + std::to_string(i.param.mode);
    });

} // namespace
