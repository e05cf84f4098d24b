/*
 * Checks the built wallpapers as raw bytes first, then as the library loads them. The header
 * fields and the palette marker are read at fixed offsets of the file. The same path then goes
 * through the PCX loader, whose bitmap and palette must agree with those bytes. Last, the pixels
 * are counted to show that the picture has enough detail and colour.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/graphics.h"
#include <korvel/korvel.h>

namespace {

struct WallpaperCase {
    const char* name;
    uint16_t window_width, height;
    int32_t width; // as loaded: the window width rounded up to even
};

void PrintTo(const WallpaperCase& c, std::ostream* os) {
    *os << c.name;
}

// Low byte first: 0x40 then 0x01 gives 0x0140, 320. The caller must know that at + 1 lies inside
// the file.
uint16_t word_at(const std::vector<uint8_t>& f, size_t at) {
    return uint16_t(f[at] | f[at + 1] << 8);
}

class Wallpaper : public testing::TestWithParam<WallpaperCase> {};

TEST_P(Wallpaper, IsAOnePlanePcxWithItsPaletteAndLoads) {
    const WallpaperCase& c = GetParam();
    std::string path = std::string(KORVEL_BIN_DIR) + "/" + c.name;
    std::vector<uint8_t> file = test::read_bytes(path);
    // A 128-byte header, then at the end the marker and 768 palette bytes. Stopping here keeps the
    // fixed offsets below in range.
    ASSERT_GT(file.size(), 128u + 769u) << path;
    EXPECT_EQ(file[0], 0x0A);
    EXPECT_EQ(file[2], 1) << "run-length coded";
    EXPECT_EQ(file[3], 8) << "bits per pixel";
    // The window's corners are inclusive, hence the + 1: 0 to 319 is 320 pixels.
    EXPECT_EQ(word_at(file, 8) - word_at(file, 4) + 1, c.window_width);
    EXPECT_EQ(word_at(file, 10) - word_at(file, 6) + 1, c.height);
    EXPECT_EQ(file[65], 1) << "planes";
    EXPECT_EQ(word_at(file, 66), c.width) << "bytes per line";
    EXPECT_EQ(file[file.size() - 769], 0x0C) << "palette marker";

    test::start_generic_graphics();
    Bitmap* b = gfx.load_pcx(path.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, c.width);
    EXPECT_EQ(b->height, c.height);
    uint8_t palette[768];
    gfx.read_pcx_palette(path.c_str(), palette);
    // The file holds 8 bits per component, the loaded palette 6: 255 becomes 63.
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(palette[i], file[file.size() - 768 + i] >> 2);

    // Fine detail and strong colour, so that magnification shows: many
    // colours, neighbours that often differ, and mostly saturated pixels.
    std::set<uint8_t> used;
    size_t changes = 0, saturated = 0, pixels = 0;
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.window_width; ++x) {
            uint8_t v = b->pixels[y * b->width + x];
            used.insert(v);
            if (x > 0 && v != b->pixels[y * b->width + x - 1]) ++changes;
            const uint8_t* rgb = palette + 3 * v;
            // On the 0 to 63 scale, a spread of 32 between the strongest and weakest component
            // rules out greys and pale tints.
            if (std::max({rgb[0], rgb[1], rgb[2]}) - std::min({rgb[0], rgb[1], rgb[2]}) >= 32)
                ++saturated;
            ++pixels;
        }
    EXPECT_GE(used.size(), 64u);
    EXPECT_GE(changes * 10, pixels) << "at least one pixel in ten differs from its left neighbour";
    EXPECT_GE(saturated * 10, pixels * 4) << "at least four pixels in ten in strong colour";
    // An odd width's extra column holds the pad byte the maker writes: black.
    for (int32_t x = c.window_width; x < b->width; ++x)
        for (int32_t y = 0; y < c.height; ++y) ASSERT_EQ(b->pixels[y * b->width + x], 0);
    shutdown();
}

INSTANTIATE_TEST_SUITE_P(Built, Wallpaper,
                         testing::Values(WallpaperCase{"bulge_wp.000", 320, 240, 320},
                                         WallpaperCase{"bulge_wp.001", 100, 100, 100},
                                         WallpaperCase{"bulge_wp.002", 77, 64, 78}),
                         [](const testing::TestParamInfo<WallpaperCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // dot has to go.
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

} // namespace
