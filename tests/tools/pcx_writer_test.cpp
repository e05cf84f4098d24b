/*
 * Round trip of the PCX writer: each case paints a picture from a function of x and y, encodes it
 * into a temporary file, loads that with the library and compares size, pixels and palette. The
 * cases aim at the run-length coding and at the pad column of odd widths.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/graphics.h"
#include "tests/support/temp_dir.h"
#include "tools/pcx_writer.h"
#include <korvel/korvel.h>

namespace {

struct PictureCase {
    const char* name;
    int32_t width, height;
    std::function<uint8_t(int32_t x, int32_t y)> pixel;
};

void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxWriterRoundTrip : public testing::TestWithParam<PictureCase> {};

// What the writer codes, the library reads back pixel for pixel, the pad
// column of an odd width included.
TEST_P(PcxWriterRoundTrip, LoadsBackExactly) {
    const PictureCase& c = GetParam();
    pcx_writer::Picture pic;
    pic.width = c.width;
    pic.height = c.height;
    // A value other than zero, so that a pad byte left at zero would show.
    pic.pad = 0xD7;
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) pic.pixels.push_back(c.pixel(x, y));
    // Wraps every 256 entries, so the palette bytes take every value: entry 255 is 0 and entry 256
    // is 255 again.
    for (size_t i = 0; i < pic.palette.size(); ++i) pic.palette[i] = uint8_t(255 - i);

    test::TempDir dir;
    std::string path = dir.write("pic.pcx", pcx_writer::encode(pic));
    test::start_generic_graphics();
    Bitmap* b = gfx.load_pcx(path.c_str());
    ASSERT_NE(b, nullptr);
    // Rounded up to even: 77 becomes 78, and 200 stays 200.
    int32_t stored = c.width + (c.width & 1);
    ASSERT_EQ(b->width, stored);
    ASSERT_EQ(b->height, c.height);
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < stored; ++x) {
            // The source rows are c.width apart and the loaded ones stored apart, so the two
            // indexes differ for odd widths.
            uint8_t want = x < c.width ? pic.pixels[size_t(y * c.width + x)] : pic.pad;
            ASSERT_EQ(b->pixels[y * stored + x], want) << x << ", " << y;
        }
    uint8_t palette[768];
    gfx.read_pcx_palette(path.c_str(), palette);
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(palette[i], pic.palette[i] >> 2);
    shutdown();
}

// In PCX a byte with both top bits set is a run count of at most 63, so a pixel of 0xC0 or above
// needs a count even when it stands alone, as in one_pixel. In the last case the final pixel of
// each row equals the pad, so one run may cover both.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PcxWriterRoundTrip,
    testing::Values(
        PictureCase{"one_pixel", 1, 1, [](int32_t, int32_t) { return uint8_t(0xC3); }},
        // Runs longer than a run byte can count, of a value that must be escaped.
        PictureCase{"long_runs", 200, 3,
                    [](int32_t x, int32_t y) { return uint8_t(x < 190 ? 0xC0 + y : 7); }},
        PictureCase{"every_byte_value", 256, 2,
                    [](int32_t x, int32_t y) { return uint8_t(x ^ (y * 0x5F)); }},
        PictureCase{"odd_width_stripes", 77, 9,
                    [](int32_t x, int32_t y) { return uint8_t((x / 4 + y) % 3 ? 0xFF : x); }},
        PictureCase{"pad_value_at_row_end", 5, 4,
                    [](int32_t x, int32_t) { return uint8_t(x == 4 ? 0xD7 : 0x10); }}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

} // namespace
