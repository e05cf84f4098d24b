// Choosing, loading and tiling the bulge program's wallpaper, with picture
// files in a directory of the test's own, on the virtual PC in mode 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "bulge/bulge.h"
#include "harness/child_process.h"
#include "pc/devices/vga/crtc_decode.h"
#include "pc/machine/machine.h"
#include "tests/bulge/fixtures.h"
#include "tests/bulge/program_state.h"
#include "tests/support/fatal_error.h"
#include "tests/support/machine.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"
#include <korvel/korvel.h>

namespace {

using bulge_test::wallpaper_file;
using Bytes = std::vector<uint8_t>;

// The page offsets of mode 1, in bytes of each plane.
constexpr uint32_t page0 = 0, page1 = 19200;

class Wallpaper : public testing::Test {
  protected:
    void SetUp() override {
        bulge_test::fresh_program();
        setenv("KORVEL_DISPLAY", "headless", 1);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override {
        if (pc::running_machine()) shutdown();
        ASSERT_EQ(chdir("/"), 0);
    }

    // select_wallpaper with the generator seeded by `seed`; returns the
    // choice the generator's next number makes among n files.
    int select_seeded(unsigned seed, int n) {
        std::srand(seed);
        int k = std::rand() % n;
        std::srand(seed);
        // The count starts from the name as the program starts it.
        std::strcpy(wallpaper_name, "bulge_wp.000");
        select_wallpaper();
        return k;
    }

    test::TempDir dir;
};

// --- which file ----------------------------------------------------------

struct RunCase {
    const char* name;
    std::vector<int> present;
    int found; // the number of wallpapers the count must find
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class WallpaperChoice : public Wallpaper, public testing::WithParamInterface<RunCase> {};

// Each file is one colour with a palette of its own, so the wallpaper and the
// DAC tell which file was read.
TEST_P(WallpaperChoice, IsAmongTheRunFrom000) {
    for (int k : GetParam().present)
        bulge_test::write_wallpaper(dir, k, bulge_test::plain(uint8_t(10 + k), k));
    init_modex(1);
    const int n = GetParam().found;
    std::set<int> chosen;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        int k = select_seeded(seed, n);
        chosen.insert(k);
        ASSERT_EQ(std::string(wallpaper_name), wallpaper_file(k)) << "seed " << seed;
        ASSERT_EQ(wallpaper->pixels[0], 10 + k) << "seed " << seed;
        ASSERT_EQ(wallpaper->pixels[320 * 240 - 1], 10 + k) << "seed " << seed;
        ASSERT_EQ(test::pixel_at(page0, 319, 239), 10 + k) << "seed " << seed;
        auto dac = bulge_test::dac_palette(k);
        ASSERT_EQ(std::memcmp(current_palette, dac.data(), 768), 0) << "seed " << seed;
    }
    EXPECT_EQ(int(chosen.size()), n);
}

INSTANTIATE_TEST_SUITE_P(Runs, WallpaperChoice,
                         testing::Values(RunCase{"One", {0}, 1},
                                         RunCase{"Five", {0, 1, 2, 3, 4}, 5},
                                         RunCase{"GapBefore007", {0, 1, 2, 3, 4, 7}, 5},
                                         RunCase{"GapAfter000", {0, 2, 3}, 1}),
                         [](const testing::TestParamInfo<RunCase>& info) {
                             return std::string(info.param.name);
                         });

// With every name from 000 to 999 taken the count stops at 1000 instead of
// wrapping round to 000 for ever, and the choice is among all of them.
TEST_F(Wallpaper, ThousandFilesAreAllThereCanBe) {
    Bytes file = pcx_writer::encode(bulge_test::plain(7));
    for (int k = 0; k < 1000; ++k) dir.write(wallpaper_file(k), file);
    init_modex(1);
    std::set<int> chosen;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        int k = select_seeded(seed, 1000);
        chosen.insert(k);
        EXPECT_EQ(std::string(wallpaper_name), wallpaper_file(k)) << "seed " << seed;
    }
    EXPECT_GT(*chosen.rbegin(), 99) << "the hundreds digit is used";
}

// --- tiling --------------------------------------------------------------

struct TileCase {
    int32_t width, height;
};

void PrintTo(const TileCase& c, std::ostream* os) {
    *os << c.width << " x " << c.height;
}

class WallpaperTiling : public Wallpaper, public testing::WithParamInterface<TileCase> {};

// The picture repeats from the top-left corner, cut at the right and bottom
// edges, into the wallpaper and onto both pages; page 1 is left to draw on
// and page 0 on display, with the picture's palette.
TEST_P(WallpaperTiling, CoversTheScreenFromTheTopLeft) {
    const pcx_writer::Picture picture =
        bulge_test::patterned(GetParam().width, GetParam().height, 3);
    bulge_test::write_wallpaper(dir, 0, picture);
    init_modex(1);
    select_seeded(1, 1);

    ASSERT_EQ(wallpaper->width, 320);
    ASSERT_EQ(wallpaper->height, 240);
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            uint8_t want = bulge_test::tiled(picture, x, y);
            ASSERT_EQ(wallpaper->pixels[y * 320 + x], want) << x << ", " << y;
            ASSERT_EQ(test::pixel_at(page0, x, y), want) << "page 0 at " << x << ", " << y;
            ASSERT_EQ(test::pixel_at(page1, x, y), want) << "page 1 at " << x << ", " << y;
        }
    EXPECT_EQ(draw_page, 1);
    const pc::Vga& vga = test::machine().vga();
    EXPECT_EQ(pc::decode_crtc(vga).start_address, 0u) << "page 0 on display";
    auto dac = bulge_test::dac_palette(3);
    EXPECT_EQ(std::memcmp(current_palette, dac.data(), 768), 0);
}

// 100 x 100 is four columns by three rows of tiles, 320 x 240 one tile, the
// others one tile cut on one side and many on the other.
INSTANTIATE_TEST_SUITE_P(Sizes, WallpaperTiling,
                         testing::Values(TileCase{100, 100}, TileCase{320, 240}, TileCase{400, 300},
                                         TileCase{64, 250}, TileCase{2, 1}),
                         [](const testing::TestParamInfo<TileCase>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// --- refused files -------------------------------------------------------

const std::string banner = "\nROZARODID run-time error:\n";

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A picture file with the header changed by `edit`.
template <typename Edit> Bytes with_header(Edit edit) {
    pcx_writer::Picture p = bulge_test::patterned(4, 4);
    pcx_writer::Header h = pcx_writer::header_for(p.width, p.height);
    edit(h);
    return pcx_writer::header_bytes(h) + pcx_writer::pixel_data(p) +
           pcx_writer::palette_block(p.palette);
}

struct RefusedCase {
    const char* name;
    std::vector<std::pair<int, Bytes>> files;
    std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class WallpaperRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(WallpaperRefused, StopsWithAMessageOnTheTextScreen) {
    test::TempDir dir;
    for (const auto& [number, bytes] : GetParam().files) dir.write(wallpaper_file(number), bytes);
    harness::ChildResult r = harness::run_in_child(
        [&] {
            if (chdir(dir.path().c_str()) != 0) return;
            init_modex(1);
            select_wallpaper();
            shutdown();
        },
        {{"KORVEL_DISPLAY", "headless"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner + GetParam().message + "\n");
    EXPECT_EQ(r.err, test::fatal_line(GetParam().message)) << "the audit at exit";
}

const Bytes good = pcx_writer::encode(bulge_test::patterned(4, 4));

INSTANTIATE_TEST_SUITE_P(
    Cases, WallpaperRefused,
    testing::Values(RefusedCase{"NoFileAtAll", {}, "Unable to open file: bulge_wp.000"},
                    RefusedCase{
                        "No000", {{1, good}, {2, good}}, "Unable to open file: bulge_wp.000"},
                    RefusedCase{"NotPcx",
                                {{0, Bytes{'h', 'e', 'l', 'l', 'o', '\n'}}},
                                "Failed to load wallpaper file."},
                    RefusedCase{"NotRunLengthCoded",
                                {{0, with_header([](pcx_writer::Header& h) { h.encoding = 0; })}},
                                "Failed to load wallpaper file."},
                    RefusedCase{"ThreePlanes",
                                {{0, with_header([](pcx_writer::Header& h) { h.planes = 3; })}},
                                "Failed to load wallpaper file."},
                    // A window of 65536 pixels wraps to a width or height of 0 in 16 bits.
                    RefusedCase{"ZeroWidth",
                                {{0, with_header([](pcx_writer::Header& h) { h.xmax = 0xFFFF; })}},
                                "Failed to load wallpaper file."},
                    RefusedCase{"ZeroHeight",
                                {{0, with_header([](pcx_writer::Header& h) { h.ymax = 0xFFFF; })}},
                                "Failed to load wallpaper file."}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

} // namespace
