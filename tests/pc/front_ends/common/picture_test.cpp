// The picture a front end shows: its place and size in the window, crisp
// scaling, and the rectangles of a change sent to the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "pc/front_ends/common/sharp_scaler.h"
#include "pc/front_ends/common/window_geometry.h"
#include "pc/machine/machine.h"

namespace {

using pc::Rect;
using pc::Size;

struct Box {
    int32_t width, height;
    Rect picture;
};

class Letterbox : public testing::TestWithParam<Box> {};

TEST_P(Letterbox, IsTheLargestCentred4By3Picture) {
    const Box& b = GetParam();
    EXPECT_EQ(pc::letterbox(b.width, b.height), b.picture);
}

INSTANTIATE_TEST_SUITE_P(Windows, Letterbox,
                         testing::Values(Box{960, 720, {0, 0, 960, 720}},
                                         Box{320, 240, {0, 0, 320, 240}},
                                         Box{1280, 720, {160, 0, 960, 720}}, // bars left and right
                                         Box{1000, 1000, {0, 125, 1000, 750}}, // above and below
                                         Box{1920, 1080, {240, 0, 1440, 1080}},
                                         Box{1001, 600, {100, 0, 800, 600}},
                                         Box{1, 1, {0, 0, 1, 1}}, Box{0, 480, {0, 0, 0, 0}}));

struct Default {
    uint32_t picture_height;
    std::optional<uint32_t> scale;
    Size desktop, window;
};

class DefaultSize : public testing::TestWithParam<Default> {};

TEST_P(DefaultSize, IsTheLargestMultipleThatFits) {
    const Default& d = GetParam();
    EXPECT_EQ(pc::default_window_size(d.picture_height, d.scale, d.desktop), d.window);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, DefaultSize,
    testing::Values(Default{240, {}, {1920, 1080}, {960, 720}}, // three times, at most
                    Default{200, {}, {1920, 1080}, {960, 720}}, // 200 rows: still 240-line units
                    Default{60, {}, {1920, 1080}, {960, 720}},
                    Default{
                        240, {}, {1280, 720}, {640, 480}}, // 720 lines leave no room for a frame
                    Default{240, {}, {800, 600}, {640, 480}},
                    Default{240, {}, {320, 200}, {320, 240}},    // never below one
                    Default{480, {}, {1920, 1080}, {1280, 960}}, // the mode's own rows
                    Default{480, {}, {1024, 768}, {640, 480}},
                    Default{240, 1u, {1920, 1080}, {320, 240}}, // asked for: as asked
                    Default{240, 4u, {1280, 1024}, {1280, 960}},
                    Default{480, 2u, {640, 480}, {1280, 960}}));

struct Growth {
    uint32_t picture_height;
    Size window, desktop;
    std::optional<Size> grown;
};

void PrintTo(const Growth& g, std::ostream* os) {
    *os << g.picture_height << " rows in " << g.window.w << "x" << g.window.h << " on "
        << g.desktop.w << "x" << g.desktop.h;
}

class GrownSize : public testing::TestWithParam<Growth> {};

TEST_P(GrownSize, IsTheLargestWholeFactorOfTheRowsThatFits) {
    const Growth& g = GetParam();
    EXPECT_EQ(pc::grown_window_size(g.picture_height, g.window, g.desktop), g.grown);
}

INSTANTIATE_TEST_SUITE_P(
    ModeChanges, GrownSize,
    testing::Values(
        // 480 and 512 rows in the window of 240-line modes: once each.
        Growth{480, {960, 720}, {1280, 1024}, Size{1280, 960}},
        Growth{480, {960, 720}, {1920, 1080}, Size{1280, 960}},
        Growth{480, {960, 720}, {2560, 1600}, Size{1920, 1440}}, // three times
        Growth{512, {960, 720}, {1920, 1200}, Size{1365, 1024}},
        Growth{512, {960, 720}, {1920, 1080}, std::nullopt}, // twice leaves no room for a frame
        Growth{480, {960, 720}, {1024, 768}, std::nullopt},
        // Twice or more already: as it is; a window in bars counts its picture.
        Growth{240, {960, 720}, {1920, 1080}, std::nullopt},
        Growth{480, {1280, 960}, {2560, 1600}, std::nullopt},
        Growth{480, {2000, 960}, {2560, 1600}, std::nullopt},
        Growth{480, {1280, 600}, {1920, 1080}, Size{1280, 960}},
        // 282 rows in 480 lines: three times fits.
        Growth{282, {640, 480}, {1920, 1080}, Size{1128, 846}},
        Growth{0, {640, 480}, {1920, 1080}, std::nullopt}));

TEST(SharpTaps, AWholeFactorIsNearestNeighbourOnly) {
    std::vector<pc::Tap> taps = pc::sharp_taps(320, 960);
    ASSERT_EQ(taps.size(), 960u);
    for (uint32_t j = 0; j < 960; ++j) EXPECT_EQ(taps[j], (pc::Tap{j / 3, j / 3, 0})) << j;
}

// Along an axis scaled by a fraction, every source pixel shows as a run of
// its own colour whose length differs from the others' by at most one, and
// at most one blended pixel lies between neighbours.
class SharpRuns : public testing::TestWithParam<std::pair<uint32_t, uint32_t>> {};

TEST_P(SharpRuns, AreEvenWithOneBlendAtMost) {
    auto [source, target] = GetParam();
    std::vector<pc::Tap> taps = pc::sharp_taps(source, target);
    std::map<uint32_t, uint32_t> run;
    uint32_t blends_in_a_row = 0;
    for (uint32_t j = 0; j < target; ++j) {
        const pc::Tap& t = taps[j];
        if (t.weight == 0) {
            ++run[t.first];
            blends_in_a_row = 0;
        } else {
            EXPECT_EQ(t.second, t.first + 1) << j;
            EXPECT_LT(t.weight, 256u);
            EXPECT_LE(++blends_in_a_row, 1u) << j;
        }
        if (j > 0) {
            EXPECT_GE(t.first, taps[j - 1].first) << j;
        }
    }
    ASSERT_EQ(run.size(), source) << "every source pixel shows";
    uint32_t shortest = ~0u, longest = 0;
    for (auto [pixel, length] : run) {
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
    }
    EXPECT_LE(longest - shortest, 1u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SharpRuns,
                         testing::Values(std::pair{200u, 720u}, std::pair{320u, 1000u},
                                         std::pair{240u, 1080u}, std::pair{320u, 1440u},
                                         std::pair{60u, 1024u}, std::pair{360u, 1280u}));

// A frame whose every pixel has its own colour index pattern.
pc::Frame pattern(uint32_t w, uint32_t h, uint8_t seed) {
    pc::Frame f;
    f.width = w;
    f.height = h;
    f.pixels.resize(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            f.pixels[size_t(y) * w + x] = uint8_t((x * 7 + y * 13 + seed) & 0xFF);
    return f;
}

pc::HostColours distinct_colours() {
    pc::HostColours c;
    for (uint32_t i = 0; i < 256; ++i) c[i] = i * 0x010305u + 0x00400000u;
    return c;
}

TEST(SharpScaler, AtAWholeFactorEveryPixelIsASolidBlock) {
    pc::Frame f = pattern(32, 24, 0);
    pc::HostColours colours = distinct_colours();
    std::vector<uint32_t> out(96 * 72, 0);
    pc::SharpScaler scaler;
    scaler.draw(f, colours, out.data(), 96, 96, 72);
    for (uint32_t y = 0; y < 72; ++y)
        for (uint32_t x = 0; x < 96; ++x)
            ASSERT_EQ(out[y * 96 + x], colours[f.pixels[(y / 3) * 32 + x / 3]]) << x << "," << y;
}

TEST(SharpScaler, DrawsOnlyIntoItsBlock) {
    pc::Frame f = pattern(10, 10, 0);
    const uint32_t pitch = 40, guard = 0xDEADBEEF;
    std::vector<uint32_t> out(pitch * 40, guard);
    pc::SharpScaler scaler;
    // 25 x 33: fractions on both axes.
    scaler.draw(f, distinct_colours(), out.data() + pitch * 2 + 3, pitch, 25, 33);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < pitch; ++x) {
            bool inside = y >= 2 && y < 35 && x >= 3 && x < 28;
            EXPECT_EQ(out[y * pitch + x] != guard, inside) << x << "," << y;
        }
}

// One scaler through a run of frames of other sizes into blocks of other
// sizes, as a window sees mode changes and resizes: each drawing is what a
// scaler that never drew before draws.
TEST(SharpScaler, AFrameOfAnotherSizeOrAnotherBlockIsDrawnAsAFreshScalerDrawsIt) {
    struct Step {
        uint32_t frame_w, frame_h, block_w, block_h;
    };
    const Step steps[] = {
        {320, 240, 960, 720},  // mode 1 at three times
        {320, 200, 960, 720},  // mode 13h: other rows, the same block
        {320, 240, 960, 720},  // back
        {360, 480, 960, 720},  // wider and taller than the block is times it
        {320, 240, 1000, 750}, // a resize between whole factors
        {256, 60, 1000, 750},  // a frame of few rows
        {320, 240, 640, 480},
    };
    const pc::HostColours colours = distinct_colours();
    pc::SharpScaler scaler;
    uint8_t seed = 0;
    for (const Step& s : steps) {
        const pc::Frame f = pattern(s.frame_w, s.frame_h, seed += 17);
        std::vector<uint32_t> out(size_t(s.block_w) * s.block_h, 0), fresh(out.size(), 0);
        scaler.draw(f, colours, out.data(), s.block_w, s.block_w, s.block_h);
        pc::SharpScaler().draw(f, colours, fresh.data(), s.block_w, s.block_w, s.block_h);
        const size_t differs =
            size_t(std::mismatch(out.begin(), out.end(), fresh.begin()).first - out.begin());
        ASSERT_EQ(differs, out.size())
            << s.frame_w << "x" << s.frame_h << " into " << s.block_w << "x" << s.block_h
            << ": first differs at " << differs % s.block_w << ", " << differs / s.block_w;
    }
}

// Drawing only what changed must leave exactly what a full drawing leaves.
struct Change {
    const char* name;
    uint32_t target_w, target_h;
};

class PartialDrawing : public testing::TestWithParam<Change> {};

TEST_P(PartialDrawing, EqualsAFullDrawing) {
    const Change& c = GetParam();
    pc::HostColours colours = distinct_colours();
    // Rows of 43 pixels: the changes are looked for eight at a time, and
    // the last three stand alone.
    pc::Frame before = pattern(43, 30, 0);
    pc::Frame after = before;
    // A few scattered changes and one block, as a moving object leaves them.
    for (auto [x, y] :
         {std::pair{0u, 0u}, {42u, 29u}, {17u, 3u}, {5u, 22u}, {7u, 25u}, {8u, 25u}, {41u, 7u}})
        after.pixels[y * 43 + x] ^= 0x55;
    for (uint32_t y = 10; y < 16; ++y)
        for (uint32_t x = 20; x < 31; ++x) after.pixels[y * 43 + x] = 3;

    std::vector<uint32_t> full(size_t(c.target_w) * c.target_h), partial(full.size());
    pc::SharpScaler a, b;
    a.draw(after, colours, full.data(), c.target_w, c.target_w, c.target_h);
    b.draw(before, colours, partial.data(), c.target_w, c.target_w, c.target_h);
    pc::Drawn drawn =
        b.draw(after, colours, partial.data(), c.target_w, c.target_w, c.target_h, &before);
    EXPECT_EQ(partial, full);
    EXPECT_FALSE(drawn.empty());
    // The drawn block is what an update has to send: it covers every pixel
    // that changed.
    std::vector<uint32_t> old(full.size());
    pc::SharpScaler reference;
    reference.draw(before, colours, old.data(), c.target_w, c.target_w, c.target_h);
    // So do the rectangles sent instead, each inside it, a few of them.
    const std::vector<pc::Drawn>& rects = b.drawn_rects();
    ASSERT_FALSE(rects.empty());
    EXPECT_LE(rects.size(), pc::UpdateRects::most);
    for (const pc::Drawn& r : rects)
        EXPECT_TRUE(r.x0 >= drawn.x0 && r.x1 <= drawn.x1 && r.y0 >= drawn.y0 && r.y1 <= drawn.y1);
    auto in_a_rect = [&](uint32_t x, uint32_t y) {
        return std::any_of(rects.begin(), rects.end(), [&](const pc::Drawn& r) {
            return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
        });
    };
    for (uint32_t y = 0; y < c.target_h; ++y)
        for (uint32_t x = 0; x < c.target_w; ++x)
            if (old[y * c.target_w + x] != full[y * c.target_w + x]) {
                ASSERT_TRUE(x >= drawn.x0 && x < drawn.x1 && y >= drawn.y0 && y < drawn.y1)
                    << x << "," << y;
                ASSERT_TRUE(in_a_rect(x, y)) << x << "," << y;
            }
}

// Changes far apart, as the stars of a starfield, in windows of 960 x 720
// and 3840 x 2880: the rectangles sent hold little more than the rows that
// changed, where their bounding box would be nearly the whole picture, and
// joining rectangles to have fewer must not join stars far apart.
class ScatteredChanges : public testing::TestWithParam<uint32_t> {};

TEST_P(ScatteredChanges, SendLittleMoreThanTheirRows) {
    const uint32_t scale = GetParam(), width = 320 * scale, height = 240 * scale;
    pc::HostColours colours = distinct_colours();
    pc::Frame before = pattern(320, 240, 0);
    pc::Frame after = before;
    // 120 stars, each in a row of its own.
    const uint32_t stars = 120;
    for (uint32_t i = 0; i < stars; ++i)
        after.pixels[(i * 53) % 240 * 320 + (i * 97) % 320] ^= 0x55;
    std::vector<uint32_t> out(size_t(width) * height);
    pc::SharpScaler s;
    s.draw(before, colours, out.data(), width, width, height);
    pc::Drawn box = s.draw(after, colours, out.data(), width, width, height, &before);
    uint64_t sent = 0;
    for (const pc::Drawn& r : s.drawn_rects()) sent += r.area();
    EXPECT_LE(s.drawn_rects().size(), pc::UpdateRects::most);
    EXPECT_GT(box.area(), uint64_t(width) * height * 9 / 10);
    // Rows are joined where that saves a request, but a tenth of the box is
    // far more than 120 stars' rows at any scale.
    EXPECT_LT(sent, box.area() / 10) << sent << " pixels sent";
}

INSTANTIATE_TEST_SUITE_P(Windows, ScatteredChanges, testing::Values(3u, 12u),
                         [](const testing::TestParamInfo<uint32_t>& i) {
                             return "times" + std::to_string(i.param);
                         });

// Two changes far apart in one row are sent as two rectangles, not as the
// row between them.
TEST(UpdateRects, ChangesFarApartInARowAreSentApart) {
    pc::HostColours colours = distinct_colours();
    pc::Frame before = pattern(320, 240, 0);
    pc::Frame after = before;
    after.pixels[100 * 320 + 5] ^= 0x55;
    after.pixels[100 * 320 + 300] ^= 0x55;
    std::vector<uint32_t> out(960 * 720);
    pc::SharpScaler s;
    s.draw(before, colours, out.data(), 960, 960, 720);
    s.draw(after, colours, out.data(), 960, 960, 720, &before);
    uint64_t sent = 0;
    for (const pc::Drawn& r : s.drawn_rects()) sent += r.area();
    EXPECT_EQ(s.drawn_rects().size(), 2u);
    EXPECT_EQ(sent, 2u * 3 * 3);
}

TEST(UpdateRects, RowsOfOneSpanStackIntoOneRectangle) {
    pc::UpdateRects r;
    for (uint32_t y = 10; y < 16; ++y) r.add_row(y, 5, 9);
    r.add_row(40, 100, 101);
    EXPECT_EQ(r.rects(), (std::vector<pc::Drawn>{{5, 10, 9, 16}, {100, 40, 101, 41}}));
}

INSTANTIATE_TEST_SUITE_P(Scales, PartialDrawing,
                         testing::Values(Change{"whole", 129, 90}, Change{"fraction", 139, 97},
                                         Change{"smaller", 32, 20}),
                         [](const testing::TestParamInfo<Change>& i) {
                             return std::string(i.param.name);
                         });

TEST(SharpScaler, AnUnchangedFrameDrawsNothing) {
    pc::Frame f = pattern(16, 16, 1);
    std::vector<uint32_t> out(64 * 64);
    pc::SharpScaler s;
    s.draw(f, distinct_colours(), out.data(), 64, 64, 64);
    EXPECT_TRUE(s.draw(f, distinct_colours(), out.data(), 64, 64, 64, &f).empty());
}

TEST(SharpScaler, BlendsAreBetweenTheTwoColours) {
    // Two columns, black and white, over five pixels: the middle one blends.
    pc::Frame f;
    f.width = 2;
    f.height = 1;
    f.pixels = {0, 1};
    pc::HostColours colours{};
    colours[0] = 0x00000000;
    colours[1] = 0x00FFFFFF;
    std::vector<uint32_t> out(5);
    pc::SharpScaler s;
    s.draw(f, colours, out.data(), 5, 5, 1);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 0u);
    EXPECT_EQ(out[3], 0x00FFFFFFu);
    EXPECT_EQ(out[4], 0x00FFFFFFu);
    uint32_t r = out[2] >> 16 & 0xFF, g = out[2] >> 8 & 0xFF, b = out[2] & 0xFF;
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);
    EXPECT_GT(r, 0u);
    EXPECT_LT(r, 255u);
}

} // namespace
