// The lens table in its floating-point build and its fixed-point build, from
// the coprocessor's sine table and from trig.dat, for two screen widths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bulge/lens.h"
#include "tests/bulge/fixtures.h"
#include "tests/support/temp_dir.h"
#include <korvel/korvel.h>

namespace {

enum class Build { floating, fixed_from_coprocessor, fixed_from_file };

struct LensCase {
    Build build;
    int32_t width; // screen_width while the table is built
};

std::string name_of(const LensCase& c) {
    const char* builds[] = {"Float", "FixedCoprocessor", "FixedFile"};
    return builds[int(c.build)] + std::to_string(c.width);
}

void PrintTo(const LensCase& c, std::ostream* os) {
    *os << name_of(c);
}

int32_t at(int32_t x, int32_t y) {
    return lens_table[x * LENS_SIZE + y];
}

void build(Build b) {
    if (b == Build::floating) {
        build_lens_table_float();
        return;
    }
    // The bulge program's own call: with KORVEL_FPU=0 the tables come from the
    // trig.dat beside the programs, else from the coprocessor.
    setenv("KORVEL_FPU", b == Build::fixed_from_file ? "0" : "1", 1);
    init_trig(720, KORVEL_BIN_DIR "/bulge");
    ASSERT_EQ(has_coprocessor(), b == Build::fixed_from_coprocessor);
    build_lens_table_fixed();
}

class LensTable : public testing::TestWithParam<LensCase> {
  protected:
    void SetUp() override {
        screen_width = GetParam().width;
        build(GetParam().build);
    }
};

TEST_P(LensTable, ListedEntries) {
    const int32_t w = GetParam().width;
    for (auto [x, y] : {std::pair{0, 0}, {0, 139}, {139, 0}, {139, 139}})
        EXPECT_EQ(at(x, y), -1) << "corner " << x << ", " << y;
    EXPECT_EQ(at(70, 70), 70 + 70 * w) << "the centre maps to itself";
    EXPECT_EQ(at(0, 70), 70 * w) << "the leftmost point maps to itself";
    EXPECT_EQ(at(70, 0), 70) << "the topmost point maps to itself";
    EXPECT_EQ(at(139, 70), 137 + 70 * w);
    // An exact offset of -21.6: the integer part of 48.4 in floating point,
    // -21 truncated toward zero in fixed point.
    EXPECT_EQ(at(35, 70), (GetParam().build == Build::floating ? 48 : 49) + 70 * w);
}

// Entries off the axes, worked out on their own from the formulas. In the
// fixed build they depend on each angle going to the nearest table entry.
TEST_P(LensTable, OffAxisEntries) {
    const int32_t w = GetParam().width;
    struct Off {
        int32_t x, y, float_x, float_y, fixed_x, fixed_y;
    };
    for (const Off& e :
         {Off{89, 3, 88, 6, 88, 7}, Off{50, 3, 51, 6, 52, 7}, Off{45, 5, 46, 9, 47, 11}}) {
        bool floating = GetParam().build == Build::floating;
        int32_t sx = floating ? e.float_x : e.fixed_x, sy = floating ? e.float_y : e.fixed_y;
        EXPECT_EQ(at(e.x, e.y), sx + sy * w) << e.x << ", " << e.y;
    }
}

TEST_P(LensTable, DiscOfRadius70InsideTheSquare) {
    const int32_t w = GetParam().width;
    int inside = 0;
    for (int32_t x = 0; x < LENS_SIZE; ++x)
        for (int32_t y = 0; y < LENS_SIZE; ++y) {
            int32_t v = at(x, y);
            bool in_disc = (x - 70) * (x - 70) + (y - 70) * (y - 70) <= 4900;
            if (!in_disc) {
                ASSERT_EQ(v, -1) << x << ", " << y;
                continue;
            }
            ++inside;
            ASSERT_GE(v, 0) << x << ", " << y;
            ASSERT_LT(v % w, LENS_SIZE) << x << ", " << y;
            ASSERT_LT(v / w, LENS_SIZE) << x << ", " << y;
        }
    EXPECT_EQ(inside, 15371);
}

// The lens magnifies: a source is never further from the centre than its
// pixel, and on each axis it lies on the pixel's side of the centre.
TEST_P(LensTable, SourcesLieBetweenThePixelAndTheCentre) {
    const int32_t w = GetParam().width;
    for (int32_t x = 0; x < LENS_SIZE; ++x)
        for (int32_t y = 0; y < LENS_SIZE; ++y) {
            int32_t v = at(x, y);
            if (v == -1) continue;
            int32_t sx = v % w - 70, sy = v / w - 70, j = x - 70, i = y - 70;
            ASSERT_LE(std::abs(sx), std::abs(j)) << x << ", " << y;
            ASSERT_LE(std::abs(sy), std::abs(i)) << x << ", " << y;
            ASSERT_GE(sx * j, 0) << x << ", " << y;
            ASSERT_GE(sy * i, 0) << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Builds, LensTable,
    testing::Values(LensCase{Build::floating, 320}, LensCase{Build::fixed_from_coprocessor, 320},
                    LensCase{Build::fixed_from_file, 320}, LensCase{Build::floating, 360},
                    LensCase{Build::fixed_from_coprocessor, 360}),
    [](const testing::TestParamInfo<LensCase>& info) { return name_of(info.param); });

// The two builds agree everywhere to within two pixels on each axis: the
// nearest half-degree angle and the truncation toward zero each move a source
// by at most one.
TEST(LensBuilds, DifferByAtMostTwoPixels) {
    screen_width = 320;
    build(Build::floating);
    std::vector<int32_t> floating(lens_table, lens_table + LENS_SIZE * LENS_SIZE);
    build(Build::fixed_from_coprocessor);
    int differ = 0;
    for (size_t k = 0; k < floating.size(); ++k) {
        int32_t f = floating[k], q = lens_table[k];
        ASSERT_EQ(f == -1, q == -1) << k;
        if (f == -1) continue;
        ASSERT_LE(std::abs(f % 320 - q % 320), 2) << k;
        ASSERT_LE(std::abs(f / 320 - q / 320), 2) << k;
        differ += f != q;
    }
    EXPECT_GT(differ, 0);
}

// --- a damaged trig.dat ------------------------------------------------------

struct DamagedCase {
    const char* name;
    int32_t sine; // 30 fraction bits
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedTable : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedTable, LeavesThePixelUndisplacedAndStaysInTheSquare) {
    test::TempDir dir;
    dir.write("trig.dat", bulge_test::alternating_sines(GetParam().sine));
    screen_width = 320;
    load_trig_file(720, dir.file("bulge").c_str());
    build_lens_table_fixed();

    // Pixel (1, 70) reads table entries 3 (negative) and 180 (positive): with
    // sines of +-2 its denominator is below zero, with +-1 it is 10, which
    // would send the source 552 pixels left.
    EXPECT_EQ(at(1, 70), 1 + 70 * 320);
    int inside = 0;
    for (int32_t x = 0; x < LENS_SIZE; ++x)
        for (int32_t y = 0; y < LENS_SIZE; ++y) {
            int32_t v = at(x, y);
            if (v == -1) continue;
            ++inside;
            ASSERT_GE(v, 0) << x << ", " << y;
            ASSERT_LT(v % 320, LENS_SIZE) << x << ", " << y;
            ASSERT_LT(v / 320, LENS_SIZE) << x << ", " << y;
        }
    EXPECT_EQ(inside, 15371);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTable,
                         testing::Values(DamagedCase{"NegativeDenominator", 0x7FFFFFFF},
                                         DamagedCase{"SmallDenominator", 0x40000000}),
                         [](const testing::TestParamInfo<DamagedCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// A damaged table that puts one source exactly on the square's right edge:
// column 70 of the square is outside it (its columns are 0 to 139), and the
// lens at the bottom of the screen would read one row past the wallpaper
// there. Pixel (69, 0) from the centre reads row entry 180 and column entry
// 357; with sines 1.0 and -1638 / 65536 its denominator is
// 80.0 - 70 * 1638 / 65536 = 5128220 / 65536, and 69 * 80.0 over it is 70.54:
// source column 70, on the edge.
struct EdgeCase {
    const char* name;
    int32_t column_sine; // at entry 357
    int32_t expected;    // the entry of pixel (69, 0)
};

class LensGuard : public testing::TestWithParam<EdgeCase> {};

TEST_P(LensGuard, ASourceOnTheSquaresEdgeIsRefused) {
    static int32_t sines[720];
    for (int32_t& s : sines) s = 0;
    sines[180] = 65536;
    sines[357] = GetParam().column_sine;
    int32_t* const saved = sin_table;
    sin_table = sines;
    screen_width = 320;
    build_lens_table_fixed();
    sin_table = saved;
    EXPECT_EQ(at(139, 70), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Edges, LensGuard,
                         testing::Values(
                             // 69 * 80 / 78.25: 70.54, on the edge: the pixel is left undisplaced.
                             EdgeCase{"SourceOnTheEdge", -1638, 70 * 320 + 139},
                             // A larger bulge pushes it further out: refused as well.
                             EdgeCase{"SourceBeyondTheEdge", -20000, 70 * 320 + 139}),
                         [](const testing::TestParamInfo<EdgeCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
