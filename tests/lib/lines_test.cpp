// Lines and rectangles, drawn through the Mode-X slots and read back from the
// planes; and through a replacement driver's slots, which they must use.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/screen.h"
#include <korvel/korvel.h>

namespace {

using test::Pixel;

// Draws on page 0 of the 320x240 mode and compares the planes before and after.
class OnScreen : public testing::Test {
  protected:
    void SetUp() override {
        init_modex(1);
        // Taken after the mode set, whose clearing of the pages would otherwise count as drawing.
        before = test::snapshot();
    }
    void TearDown() override { shutdown(); }

    // Gives the changed pixels of page 0 and fails if a byte changed elsewhere. Since it works by
    // difference, a pixel drawn in the colour it already had does not appear.
    std::vector<Pixel> drawn() {
        size_t stray = 0;
        auto px = test::changed_pixels(before, 0, &stray);
        EXPECT_EQ(stray, 0u);
        return px;
    }

    test::Planes before;
};

struct LineCase {
    int32_t x1, y1, x2, y2;
    std::vector<std::pair<int32_t, int32_t>> pixels; // in drawing order
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
}

// The longer axis sets the count. From (1,7) to (3,0) there are 7 steps in y, hence 8 pixels, and
// x moves twice, leaving runs of 3, 3 and 2.
const LineCase line_cases[] = {
    {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    // Reversed end points can give another set of pixels.
    {4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
    {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {5, 5, 5, 5, {{5, 5}}},
    {2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}, {2, 3}}},
    {9, 4, 6, 4, {{9, 4}, {8, 4}, {7, 4}, {6, 4}}},
    {1, 7, 3, 0, {{1, 7}, {1, 6}, {1, 5}, {2, 4}, {2, 3}, {2, 2}, {3, 1}, {3, 0}}},
};

class Line : public OnScreen, public testing::WithParamInterface<LineCase> {};

TEST_P(Line, DrawsOnePixelPerMajorPositionFromEndToEnd) {
    const LineCase& c = GetParam();
    gfx.line(c.x1, c.y1, c.x2, c.y2, 0x20E); // only the low byte counts
    std::vector<Pixel> want;
    for (auto [x, y] : c.pixels) want.push_back({x, y, 0x0E});
    // The planes cannot tell the order of drawing, so the expected pixels are sorted to match the
    // comparison's order.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(drawn(), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, Line, testing::ValuesIn(line_cases));

TEST_F(OnScreen, ALineAcrossTheScreenIncludesBothCorners) {
    gfx.line(319, 0, 0, 239, 3);
    auto px = drawn();
    // x is the longer axis with 319 steps, giving one pixel in each of the 320 columns.
    EXPECT_EQ(px.size(), 320u);
    EXPECT_NE(std::find(px.begin(), px.end(), Pixel{319, 0, 3}), px.end());
    EXPECT_NE(std::find(px.begin(), px.end(), Pixel{0, 239, 3}), px.end());
}

// A line over the edges draws the pixels of the whole line that lie on the
// screen: the same line moved wholly onto the screen, drawn there, and moved
// back. The walk starts where the line enters the screen, so the error term
// must be the one the whole walk would have reached there.
struct ClippedLineCase {
    const char* name;
    int32_t x1, y1, x2, y2;
    int32_t dx, dy; // a move that brings the whole line onto the screen
};

void PrintTo(const ClippedLineCase& c, std::ostream* os) {
    *os << c.name;
}

class ClippedLine : public OnScreen, public testing::WithParamInterface<ClippedLineCase> {};

TEST_P(ClippedLine, DrawsThePixelsOfTheWholeLineOnTheScreen) {
    const ClippedLineCase& c = GetParam();
    gfx.line(c.x1 + c.dx, c.y1 + c.dy, c.x2 + c.dx, c.y2 + c.dy, 9);
    std::vector<Pixel> want;
    for (const Pixel& p : drawn()) {
        const Pixel back{p.x - c.dx, p.y - c.dy, p.colour};
        if (back.x >= 0 && back.x < 320 && back.y >= 0 && back.y < 240) want.push_back(back);
    }
    ASSERT_FALSE(want.empty()) << "a case must reach the screen";
    gfx.clear_page(0);
    before = test::snapshot();
    gfx.line(c.x1, c.y1, c.x2, c.y2, 9);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(drawn(), want);
}

INSTANTIATE_TEST_SUITE_P(
    OverTheEdges, ClippedLine,
    testing::Values(ClippedLineCase{"shallow_from_the_left", -30, 10, 50, 37, 40, 0},
                    ClippedLineCase{"shallow_off_to_the_left", 50, 37, -30, 10, 40, 0},
                    ClippedLineCase{"steep_from_above", 10, -50, 41, 60, 0, 60},
                    ClippedLineCase{"steep_off_the_top", 41, 60, 10, -50, 0, 60},
                    ClippedLineCase{"across_two_corners", -20, -100, 200, 100, 40, 110},
                    ClippedLineCase{"off_the_bottom_right", 310, 225, 333, 250, -20, -20},
                    ClippedLineCase{"up_from_below", 100, 250, 121, 229, 0, -20},
                    ClippedLineCase{"diagonal_from_the_top_left", -7, -7, 5, 5, 10, 10},
                    ClippedLineCase{"across_a_corner_with_both_ends_off", -5, 10, 20, -15, 10, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnScreen, ARectangleOfOnePixelIsThatPixel) {
    // All four sides fall on the same pixel, and of colour 0x10C only 0x0C reaches the screen.
    gfx.rectangle(10, 20, 1, 1, 0x10C);
    EXPECT_EQ(drawn(), (std::vector<Pixel>{{10, 20, 0x0C}}));
}

TEST_F(OnScreen, ARectangleOfTheScreenOutlinesItsEdges) {
    gfx.rectangle(0, 0, 320, 240, 15);
    auto px = drawn();
    // Two full rows, and two columns without the corners those rows already hold: 640 + 476 =
    // 1116.
    EXPECT_EQ(px.size(), 2u * 320 + 2u * 238);
    for (const Pixel& p : px) {
        EXPECT_TRUE(p.x == 0 || p.x == 319 || p.y == 0 || p.y == 239) << p;
        EXPECT_EQ(p.colour, 15);
    }
}

// A replacement driver: the generic routines must draw through the slots.
std::vector<std::string> calls;

class ThroughTheTable : public testing::Test {
  protected:
    void SetUp() override { calls.clear(); }
};

TEST_F(ThroughTheTable, LineUsesThePutPixelSlotInDrawingOrder) {
    init_modex(1);
    gfx.put_pixel = [](int32_t x, int32_t y, uint32_t c) {
        calls.push_back(std::to_string(x) + "," + std::to_string(y) + ":" + std::to_string(c));
    };
    gfx.line(4, 2, 0, 0, 0x107);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"4,2:263", "3,2:263", "2,1:263", "1,1:263", "0,0:263"}));
    shutdown();
}

TEST_F(ThroughTheTable, RectangleMakesItsFourLineCallsInOrder) {
    init_modex(1);
    gfx.hline = [](int32_t x1, int32_t x2, int32_t y, uint32_t c) {
        calls.push_back("h " + std::to_string(x1) + " " + std::to_string(x2) + " " +
                        std::to_string(y) + " " + std::to_string(c));
    };
    gfx.vline = [](int32_t x, int32_t y1, int32_t y2, uint32_t c) {
        calls.push_back("v " + std::to_string(x) + " " + std::to_string(y1) + " " +
                        std::to_string(y2) + " " + std::to_string(c));
    };
    gfx.rectangle(10, 20, 5, 3, 9);
    EXPECT_EQ(calls, (std::vector<std::string>{"h 10 14 20 9", "v 14 20 22 9", "h 10 14 22 9",
                                               "v 10 20 22 9"}));
    shutdown();
}

} // namespace
