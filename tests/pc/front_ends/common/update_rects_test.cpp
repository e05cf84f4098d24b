// What a window draws and sends for a known change: every changed pixel,
// each once, and nothing of a row that did not change.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "pc/front_ends/common/sharp_scaler.h"
#include "pc/front_ends/common/update_rects.h"

namespace {

struct Star {
    uint32_t x, y;
};

// A starfield's frame pair: stars on black, each moved from `was` to `now`
// (the pixel it left goes black, the one it reached lights up).
struct Stars {
    const char* name;
    std::vector<std::pair<Star, Star>> moves;
};

pc::Frame black_320x240() {
    pc::Frame f;
    f.width = 320;
    f.height = 240;
    f.pixels.assign(320 * 240, 0);
    return f;
}

pc::HostColours grey_ramp() {
    pc::HostColours c;
    for (uint32_t i = 0; i < 256; ++i) c[i] = i * 0x010101u;
    return c;
}

// Stars that cross each other's rows and columns by a pixel or two, as a
// field of them drifting outward does near its centre.
Stars crowded() {
    Stars s{"crowded", {}};
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 60; ++i) {
        const Star was{150 + next(20), 110 + next(20)};
        const Star now{was.x + next(3), was.y + next(3)};
        s.moves.push_back({was, now});
    }
    return s;
}

struct Case {
    Stars stars;
    uint32_t width, height; // the window's picture
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.stars.name << " in " << c.width << " x " << c.height;
}

class KnownChange : public testing::TestWithParam<Case> {};

TEST_P(KnownChange, IsDrawnAndSentOnceAndNoUnchangedRowIs) {
    const Case& c = GetParam();
    const uint32_t w = c.width, h = c.height;
    const pc::HostColours colours = grey_ramp();
    pc::Frame before = black_320x240(), after;
    for (auto [was, now] : c.stars.moves) before.pixels[was.y * 320 + was.x] = 200;
    after = before;
    for (auto [was, now] : c.stars.moves) after.pixels[was.y * 320 + was.x] = 0;
    for (auto [was, now] : c.stars.moves) after.pixels[now.y * 320 + now.x] = 200;

    // What changed, from two whole drawings by scalers of their own.
    std::vector<uint32_t> old_picture(size_t(w) * h), new_picture(old_picture.size());
    pc::SharpScaler().draw(before, colours, old_picture.data(), w, w, h);
    pc::SharpScaler().draw(after, colours, new_picture.data(), w, w, h);
    std::vector<bool> changed(old_picture.size()), row_changed(h);
    uint64_t changed_pixels = 0;
    for (size_t i = 0; i < changed.size(); ++i)
        if (old_picture[i] != new_picture[i]) {
            changed[i] = true;
            row_changed[i / w] = true;
            ++changed_pixels;
        }
    ASSERT_GT(changed_pixels, 0u);

    // The partial drawing over a picture poisoned after the first drawing:
    // a pixel it writes is one it drew.
    pc::SharpScaler s;
    std::vector<uint32_t> out(old_picture.size());
    s.draw(before, colours, out.data(), w, w, h);
    const uint32_t poison = 0xDEADBEEF;
    std::fill(out.begin(), out.end(), poison);
    s.draw(after, colours, out.data(), w, w, h, &before);
    for (uint32_t y = 0; y < h; ++y) {
        if (row_changed[y]) continue;
        for (uint32_t x = 0; x < w; ++x)
            ASSERT_EQ(out[size_t(y) * w + x], poison) << "unchanged row " << y << " drawn at " << x;
    }

    std::vector<uint8_t> times_sent(old_picture.size(), 0);
    uint64_t sent = 0;
    for (const pc::Drawn& r : s.drawn_rects()) {
        sent += r.area();
        for (uint32_t y = r.y0; y < r.y1; ++y) {
            ASSERT_TRUE(row_changed[y]) << "unchanged row " << y << " sent";
            for (uint32_t x = r.x0; x < r.x1; ++x)
                ASSERT_EQ(++times_sent[size_t(y) * w + x], 1)
                    << "pixel " << x << "," << y << " sent twice";
        }
    }
    for (size_t i = 0; i < changed.size(); ++i)
        ASSERT_TRUE(!changed[i] || times_sent[i] == 1)
            << "changed pixel " << i % w << "," << i / w << " not sent";
    EXPECT_LE(sent, 2 * changed_pixels) << sent << " pixels sent for " << changed_pixels;
}

const Stars apart{"apart",
                  {{{10, 10}, {11, 10}}, {{300, 10}, {301, 11}}, {{160, 200}, {159, 200}}}};
// Star rows that shift a column from one row to the next under a star
// between two others, where joining two rows' rectangles covers a third.
const Stars stepping{"stepping",
                     {{{100, 50}, {100, 50}},
                      {{104, 50}, {104, 50}},
                      {{102, 51}, {103, 51}},
                      {{101, 52}, {105, 52}},
                      {{103, 53}, {101, 54}}}};

INSTANTIATE_TEST_SUITE_P(Windows, KnownChange,
                         testing::Values(Case{apart, 960, 720}, Case{stepping, 960, 720},
                                         Case{crowded(), 960, 720}, Case{crowded(), 3840, 2880},
                                         Case{crowded(), 1000, 750}, Case{stepping, 1000, 750}),
                         [](const testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.stars.name) + "_" +
                                    std::to_string(i.param.width);
                         });

// Past `most` rectangles they come in bands of rows, still apart, still
// covering every span.
TEST(UpdateRects, PastTheMostAreBandsApart) {
    pc::UpdateRects r;
    // A span every other column of every row: thousands of rectangles.
    for (uint32_t y = 0; y < 600; ++y)
        for (uint32_t x = y % 2; x < 200; x += 4) r.add_row(y, x, x + 1);
    const std::vector<pc::Drawn>& rects = r.rects();
    ASSERT_LE(rects.size(), pc::UpdateRects::most);
    std::vector<uint8_t> times(600 * 200, 0);
    for (const pc::Drawn& d : rects)
        for (uint32_t y = d.y0; y < d.y1; ++y)
            for (uint32_t x = d.x0; x < d.x1; ++x)
                ASSERT_EQ(++times[y * 200 + x], 1) << x << "," << y << " twice";
    for (uint32_t y = 0; y < 600; ++y)
        for (uint32_t x = y % 2; x < 200; x += 4) ASSERT_EQ(times[y * 200 + x], 1) << x << "," << y;
}

} // namespace

// With the rows the scan-out found changed, the scaler looks at no other
// row: a difference elsewhere (planted here, as no scan-out would list it
// so) is left undrawn and unsent.
TEST(KnownRows, AreTheOnlyRowsLookedAt) {
    const pc::HostColours colours = grey_ramp();
    pc::Frame before = black_320x240();
    before.number = 4;
    pc::Frame after = before;
    after.number = 5;
    after.pixels[30 * 320 + 7] = 9;
    after.pixels[100 * 320 + 200] = 9;
    after.compared_with = 4;
    after.changed_rows = {30};
    std::vector<uint32_t> out(960 * 720);
    pc::SharpScaler s;
    s.draw(before, colours, out.data(), 960, 960, 720);
    const uint32_t poison = 0xDEADBEEF;
    std::fill(out.begin(), out.end(), poison);
    s.draw(after, colours, out.data(), 960, 960, 720, &before);
    EXPECT_EQ(s.drawn_rects(), (std::vector<pc::Drawn>{{21, 90, 24, 93}}));
    EXPECT_EQ(out[size_t(300) * 960 + 600], poison);
    EXPECT_EQ(out[size_t(90) * 960 + 21], 9 * 0x010101u);
    // Another picture on show than the one compared with: every row is.
    before.number = 3;
    s.draw(after, colours, out.data(), 960, 960, 720, &before);
    EXPECT_EQ(s.drawn_rects().size(), 2u);
}
