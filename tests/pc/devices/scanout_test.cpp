// Scan-out and timing derived from the CRTC registers: the visible picture of
// each Mode-X mode and of BIOS mode 0x13, row pitch and addressing, double
// scanning, and the refresh rate each mode runs at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "pc/devices/vga/scanout.h"
#include "pc/devices/vga/vga_registers.h"
#include "pc/machine/machine.h"
#include <korvel/korvel.h>

namespace {

namespace port = pc::vga::port;
namespace crtc = pc::vga::crtc;

// Each call returns the same machine, so a register, page or clock change made by one helper is
// seen by the next.
pc::Machine& machine() {
    return pc::Machine::get();
}
pc::Vga& vga() {
    return machine().vga();
}

// Uses the start address the machine is displaying now. Tests that want another start call
// compose_frame themselves with a number of their own.
pc::Frame compose() {
    pc::Frame f;
    pc::compose_frame(vga(), machine().displayed_start(), f);
    return f;
}

// The mode number fills eax, so for 0x13 and 0x03 AH is 0, the BIOS function that sets a video
// mode, and AL is the mode. The other registers are zeroed rather than left with stray values.
void set_bios_mode(uint16_t ax) {
    platform::RealModeRegs r{};
    r.eax = ax;
    platform::real_mode_interrupt(0x10, r);
}

// One mode and the picture it must give. The rate is written to two decimals because it is
// compared to within 0.01 Hz.
struct Visible {
    int mode;
    uint32_t width, height;
    double hz;
};

void PrintTo(const Visible& v, std::ostream* os) {
    *os << "mode " << v.mode;
}

// The mode is closed in TearDown rather than in the test body, so it is closed even when the body
// ends early.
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
    // The run lasts 10^13 picoseconds, which is ten seconds, so the count divided by 10 moves in
    // steps of 0.1. A window of that length can catch one retrace more or less: at 59.71 Hz it
    // sees 597 or 598, giving 59.7 or 59.8. That is why the counted rate is allowed 0.15 while the
    // computed one is held to 0.01.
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

INSTANTIATE_TEST_SUITE_P(AllModes, ModeXPicture,
                         testing::Values(Visible{0, 320, 200, 70.09}, Visible{1, 320, 240, 59.71},
                                         Visible{2, 320, 400, 70.09}, Visible{3, 360, 240, 59.98},
                                         Visible{4, 360, 256, 56.75}, Visible{5, 360, 282, 51.65},
                                         Visible{6, 360, 480, 59.98}, Visible{7, 360, 512, 56.75},
                                         Visible{8, 256, 60, 59.71}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

// A 320 by 240 page takes 76800 pixels over four planes, or 19200 bytes in each, which is where
// page 1 starts. The pattern is compared in its low 8 bits: pixel (319, 239) is 5340, stored as
// 220. Palette entry 5 begins at byte 5 * 3 = 15, so its three components are bytes 15 to 17.
TEST(Scanout, ShowsTheLatchedPageThroughTheDac) {
    init_modex(1);
    gfx.set_draw_page(1);
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x) gfx.put_pixel(x, y, uint32_t(x * 7 + y * 13));
    gfx.show_page(1);
    platform::out8(port::dac_write_index, 5);
    platform::out8(port::dac_data, 1);
    platform::out8(port::dac_data, 2);
    platform::out8(port::dac_data, 3);
    pc::Frame f = compose();
    EXPECT_EQ(f.start_address, 19200u);
    ASSERT_EQ(f.pixels.size(), 320u * 240u);
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            ASSERT_EQ(f.pixels[y * 320 + x], uint8_t(x * 7 + y * 13)) << x << "," << y;
    EXPECT_EQ(f.palette[15], 1);
    EXPECT_EQ(f.palette[17], 3);
    shutdown();
}

// Needs a machine that has not yet counted a frame. A mode run earlier in the same process would
// break the first expectation and shift the numbers in the observed list.
TEST(Scanout, FramesAreNumberedFromTheFirstGraphicsModeAndComposedAtEachRetrace) {
    pc::Machine& m = machine();
    EXPECT_EQ(m.frame_number(), 0u);
    init_modex(1);
    gfx.put_pixel(3, 4, 9);
    gfx.set_draw_page(1);
    gfx.put_pixel(3, 4, 10);
    std::vector<std::pair<uint32_t, uint32_t>> seen; // frame number, start address
    // The observer notes each frame as it is composed. wait_retrace yields frame 1, still at
    // address 0, and show_page yields frame 2 at 19200, so the new start must already be in force
    // at the retrace that show_page waits for.
    m.frame_observer = [&](const pc::Machine& mm) {
        seen.push_back({mm.frame_number(), mm.displayed_start()});
    };
    gfx.wait_retrace();
    gfx.show_page(1);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 0}, {2, 19200}}));
    // The two pages hold different values at (3, 4), 9 on page 0 and 10 on page 1, so the value
    // alone tells which page was composed.
    EXPECT_EQ(compose().pixels[4 * 320 + 3], 10);
    // The lambda refers to a local vector while the machine outlives this test, so it must be
    // detached before the vector goes away.
    m.frame_observer = nullptr;
    shutdown();
}

// Row 60 is drawn just below the 60 visible rows, numbered 0 to 59. Its colour, 6, is used nowhere
// else, so a single 6 in the picture would mean one row too many was scanned.
TEST(Scanout, Mode8ShowsOnlyTheRowsItsScanLinesReach) {
    init_modex(8);
    gfx.hline(0, 255, 59, 5);
    gfx.hline(0, 255, 60, 6);
    pc::Frame f = compose();
    ASSERT_EQ(f.height, 60u);
    EXPECT_EQ(f.pixels[59 * 256 + 100], 5);
    EXPECT_EQ(std::count(f.pixels.begin(), f.pixels.end(), 6), 0);
    shutdown();
}

TEST(Scanout, ChainedMode13ComposesTheLinearWindow) {
    set_bios_mode(0x13);
    // Adding a / 320 gives each row an offset of its own, so a wrong pitch or start address shows
    // up as wrong values. 64000 bytes is exactly 320 by 200.
    for (uint32_t a = 0; a < 64000; ++a) platform::poke8(0, 0xA0000 + a, uint8_t(a * 3 + a / 320));
    pc::Frame f = compose();
    ASSERT_EQ(f.width, 320u);
    ASSERT_EQ(f.height, 200u);
    for (uint32_t a = 0; a < 64000; ++a) ASSERT_EQ(f.pixels[a], uint8_t(a * 3 + a / 320)) << a;
    // Doubleword addressing: a start address of 80 is one row of 320 bytes.
    pc::compose_frame(vga(), 80, f);
    // With the start moved one row down, pixel 0 comes from address 320, whose value is 961,
    // stored as 193. The last row checked is 198, read from row 199 of the pattern; picture row
    // 199 would come from beyond the 64000 bytes written.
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
    vga().set_crtc(crtc::maximum_scan_line, GetParam().max_scan_line);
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
    init_modex(1);
    vga().set_crtc(crtc::underline_location, c.underline);
    vga().set_crtc(crtc::mode_control, c.mode_control);
    // Row 1, character clock 3, plane 2: pixel (14, 1).
    uint32_t at = (40 * 2 + 3) * c.step;
    vga().plane(2)[at] = 0x77;
    pc::Frame f;
    pc::compose_frame(vga(), 0, f);
    EXPECT_EQ(f.pixels[1 * 320 + 14], 0x77) << c.name;
    // Nothing else in the rows whose addresses cannot wrap onto it.
    EXPECT_EQ(std::count(f.pixels.begin(), f.pixels.begin() + 320 * 100, 0x77), 1);
    shutdown();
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
    init_modex(0);
    vga().plane(1)[0] = 0x42; // reached from the last page's start after 64 KiB
    pc::Frame f;
    // 0xFFFF - 79 is 65456, and one row of 80 bytes later is 65536, which wraps to offset 0. Plane
    // 1 supplies x = 1, 5, 9 and so on, hence the second pixel of row 1.
    pc::compose_frame(vga(), 0xFFFF - 79, f); // row 1 starts at 0x10000
    EXPECT_EQ(f.pixels[320 + 1], 0x42);
    shutdown();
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
    // Every word starts as the gap value, so the two words after each row of three pixels show
    // whether the conversion wrote past the width.
    std::vector<uint32_t> out(pitch * 2, gap);
    pc::frame_to_xrgb(f, out.data(), pitch);
    // A 6-bit value is widened by repeating its top bits below it: 32 becomes 128 + 2 = 130, and 1
    // becomes 4. Entry 2 is therefore 0x008204.
    const uint32_t black = 0, red = 0xFF0000, green = uint32_t(pc::dac_to_8bit(32)) << 8 | 4;
    EXPECT_EQ(pc::dac_to_8bit(32), 130);
    EXPECT_EQ(out,
              (std::vector<uint32_t>{black, red, green, gap, gap, green, red, black, gap, gap}));
}

} // namespace
