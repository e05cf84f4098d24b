// Scan-out and timing derived from the CRTC registers: the visible picture of
// each Mode-X mode and of BIOS mode 0x13, row pitch and addressing, double
// scanning, and the refresh rate each mode runs at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "pc/devices/vga/scanout.h"
#include "pc/machine/machine.h"
#include "platform/vga.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"
#include "tests/support/unchained_mode.h"

namespace {

using test::machine;
using test::set_bios_mode;
using test::vga;

// Uses the start address the machine is displaying now. Tests that want another start call
// compose_frame themselves with a number of their own.
pc::Frame compose() {
    pc::Frame f;
    pc::compose_frame(vga(), machine().displayed_start(), f);
    return f;
}

TEST(Scanout, ShowsTheLatchedPageThroughTheDac) {
    test::set_unchained_320x240();
    const uint32_t page_1 = test::unchained_page_bytes;
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            test::put_unchained_pixel(page_1, x, y, uint8_t(x * 7 + y * 13));
    test::set_start_address(uint16_t(page_1));
    test::wait_for_retrace();
    test::set_dac_entry(5, 1, 2, 3);
    pc::Frame f = compose();
    EXPECT_EQ(f.start_address, 19200u);
    EXPECT_EQ(f.width, 320u);
    EXPECT_EQ(f.height, 240u);
    ASSERT_EQ(f.pixels.size(), 320u * 240u);
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            ASSERT_EQ(f.pixels[y * 320 + x], uint8_t(x * 7 + y * 13)) << x << "," << y;
    EXPECT_EQ(f.palette[15], 1);
    EXPECT_EQ(f.palette[17], 3);
    set_bios_mode(0x03);
}

TEST(Scanout, FramesAreNumberedFromTheFirstGraphicsModeAndComposedAtEachRetrace) {
    pc::Machine& m = machine();
    EXPECT_EQ(m.frame_number(), 0u);
    test::set_unchained_320x240();
    test::put_unchained_pixel(0, 3, 4, 9);
    test::put_unchained_pixel(test::unchained_page_bytes, 3, 4, 10);
    std::vector<std::pair<uint32_t, uint32_t>> seen; // frame number, start address
    m.frame_observer = [&](const pc::Machine& mm) {
        seen.push_back({mm.frame_number(), mm.displayed_start()});
    };
    test::wait_for_retrace();
    test::set_start_address(uint16_t(test::unchained_page_bytes));
    test::wait_for_retrace();
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {2, 19200}}));
    EXPECT_EQ(compose().pixels[4 * 320 + 3], 10);
    m.frame_observer = nullptr;
    set_bios_mode(0x03);
}

TEST(Scanout, ChainedMode13ComposesTheLinearWindow) {
    set_bios_mode(0x13);
    for (uint32_t a = 0; a < 64000; ++a)
        machine().write8(pc::Machine::vga_window + a, uint8_t(a * 3 + a / 320));
    pc::Frame f = compose();
    ASSERT_EQ(f.width, 320u);
    ASSERT_EQ(f.height, 200u);
    for (uint32_t a = 0; a < 64000; ++a) ASSERT_EQ(f.pixels[a], uint8_t(a * 3 + a / 320)) << a;
    // Doubleword addressing: a start address of 80 is one row of 320 bytes.
    pc::compose_frame(vga(), 80, f);
    EXPECT_EQ(f.pixels[0], uint8_t(320 * 3 + 1));
    EXPECT_EQ(f.pixels[320 * 198 + 5], uint8_t((320 * 199 + 5) * 3 + 199));
    set_bios_mode(0x03);
}

// The low five bits plus one give the scan lines per row, and bit 7 doubles that. For 0x81 it is
// (1 + 1) * 2 = 4 lines, so 400 lines make 100 rows. Bit 6 has no part in it: 0x40 gives one line.
// For 0x02, 400 / 3 is rounded up to 134.
struct ScanCase {
    uint8_t max_scan_line;
    uint32_t lines_per_row, rows;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << "maximum scan line " << std::hex << int(c.max_scan_line);
}

class DoubleScan : public testing::TestWithParam<ScanCase> {};

TEST_P(DoubleScan, LinesPerRowComeFromMaximumScanLineAndBit7) {
    set_bios_mode(0x13);
    vga().set_crtc(pc::vga::crtc::maximum_scan_line, GetParam().max_scan_line);
    pc::ScanoutGeometry g = pc::ScanoutGeometry::from(vga());
    EXPECT_EQ(g.scan_lines, 400u);
    EXPECT_EQ(g.lines_per_row, GetParam().lines_per_row);
    EXPECT_EQ(g.height, GetParam().rows);
    set_bios_mode(0x03);
}

INSTANTIATE_TEST_SUITE_P(Values, DoubleScan,
                         testing::Values(ScanCase{0x41, 2, 200}, ScanCase{0x40, 1, 400},
                                         ScanCase{0x80, 2, 200}, ScanCase{0x81, 4, 100},
                                         ScanCase{0x02, 3, 134})); // a cut-off last row shows

// The step is the distance in bytes, within a plane, between one character clock and the next. The
// row pitch grows by the same factor.
struct AddressCase {
    uint8_t underline, mode_control;
    uint32_t step;
    const char* name;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.name;
}

class Addressing : public testing::TestWithParam<AddressCase> {};

TEST_P(Addressing, RowPitchAndStepFollowByteWordOrDoublewordMode) {
    const AddressCase& c = GetParam();
    test::set_unchained_320x240();
    vga().set_crtc(pc::vga::crtc::underline_location, c.underline);
    vga().set_crtc(pc::vga::crtc::mode_control, c.mode_control);
    // Row 1, character clock 3, plane 2: pixel (14, 1).
    uint32_t at = (40 * 2 + 3) * c.step;
    vga().plane(2)[at] = 0x77;
    pc::Frame f;
    pc::compose_frame(vga(), 0, f);
    EXPECT_EQ(f.pixels[1 * 320 + 14], 0x77) << c.name;
    // Nothing else in the rows whose addresses cannot wrap onto it.
    EXPECT_EQ(std::count(f.pixels.begin(), f.pixels.begin() + 320 * 100, 0x77), 1);
    set_bios_mode(0x03);
}

// Bit 6 of the mode control selects byte addressing, and bit 6 of the underline register selects
// doubleword addressing and wins when both are set. Tests are named by index because the
// descriptions contain spaces, which GoogleTest does not accept in names.
INSTANTIATE_TEST_SUITE_P(Modes, Addressing,
                         testing::Values(AddressCase{0x00, 0xE3, 1, "byte"},
                                         AddressCase{0x00, 0xA3, 2, "word"},
                                         AddressCase{0x40, 0xA3, 4, "doubleword"},
                                         AddressCase{0x40, 0xE3, 4, "doubleword over byte"}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(Scanout, EitherControllerBitSelects256ColourModeAndNeitherShowsNothing) {
    set_bios_mode(0x13);
    vga().set_graphics(pc::vga::gc::graphics_mode, 0x00);
    EXPECT_EQ(compose().width, 320u); // the attribute controller's 8-bit pixels still on
    vga().set_attribute(pc::vga::attr::mode_control, 0x01);
    pc::Frame f = compose();
    EXPECT_EQ(f.width, 0u);
    EXPECT_EQ(f.height, 0u);
    EXPECT_TRUE(f.pixels.empty());
    set_bios_mode(0x03);
}

TEST(Scanout, TheStartAddressWrapsWithinThePlane) {
    test::set_unchained_320x240();
    vga().plane(1)[0] = 0x42; // reached from the last page's start after 64 KiB
    pc::Frame f;
    pc::compose_frame(vga(), 0xFFFF - 79, f); // row 1 starts at 0x10000
    EXPECT_EQ(f.pixels[320 + 1], 0x42);
    set_bios_mode(0x03);
}

// Host colours: each 6-bit component widened to 8 bits (0 -> 0, 63 -> 255),
// one word per pixel, rows `pitch` words apart and nothing written between.
TEST(Scanout, HostColoursComeThroughThePaletteIntoRowsOfTheGivenPitch) {
    pc::Frame f;
    f.width = 3;
    f.height = 2;
    f.pixels = {0, 1, 2, 2, 1, 0};
    f.palette[3 * 1 + 0] = 63; // 1: red
    f.palette[3 * 2 + 1] = 32; // 2: green at about half
    f.palette[3 * 2 + 2] = 1;  //    and a trace of blue
    const uint32_t pitch = 5, gap = 0xDEADBEEF;
    std::vector<uint32_t> out(pitch * 2, gap);
    pc::frame_to_xrgb(f, out.data(), pitch);
    // 32 of 63 is 32 * 255 / 63 = 129.5..., and 1 of 63 is 4.05: rounded.
    const uint32_t black = 0, red = 0xFF0000, green = 130 << 8 | 4;
    EXPECT_EQ(out,
              (std::vector<uint32_t>{black, red, green, gap, gap, green, red, black, gap, gap}));
}

} // namespace

// Composed over the picture it composed before, the scan-out lists the rows
// that differ from it and no other: a row written with what it already
// showed is not one, and the page flipped to is compared with the page
// shown before. What it composes is what a fresh composition gives.
TEST(Scanout, OverItsLastPictureListsTheRowsThatDiffer) {
    test::set_unchained_320x240();
    const uint32_t page_1 = test::unchained_page_bytes;
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x) {
            test::put_unchained_pixel(0, x, y, uint8_t(y));
            test::put_unchained_pixel(page_1, x, y, uint8_t(y));
        }
    pc::Frame f;
    f.number = 7;
    pc::compose_frame(vga(), 0, f);
    EXPECT_EQ(f.compared_with, 0u); // nothing to compare with yet
    struct Step {
        const char* what;
        uint32_t start;
        std::vector<std::pair<uint32_t, uint32_t>> pixels; // x, y set to 255
        std::vector<uint32_t> rows;
    };
    const Step steps[] = {
        {"two rows written", 0, {{5, 10}, {300, 20}, {301, 20}}, {10, 20}},
        {"nothing written", 0, {}, {}},
        {"the other page, one row apart", page_1, {{0, 239}}, {10, 20, 239}},
        {"back, unchanged", page_1, {}, {}},
    };
    uint32_t number = f.number;
    for (const Step& s : steps) {
        for (auto [x, y] : s.pixels) test::put_unchained_pixel(s.start, x, y, 255);
        f.number = ++number;
        pc::compose_frame(vga(), s.start, f);
        EXPECT_EQ(f.compared_with, number - 1) << s.what;
        EXPECT_EQ(f.changed_rows, s.rows) << s.what;
        pc::Frame fresh;
        pc::compose_frame(vga(), s.start, fresh);
        EXPECT_EQ(f.pixels, fresh.pixels) << s.what;
        EXPECT_EQ(fresh.compared_with, 0u);
    }
    set_bios_mode(0x03);
}
