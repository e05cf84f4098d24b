/*
 * Checks the library's bitmap routines at three levels: how a bitmap is laid out on the tracked
 * heap, how blit_bitmap clips, and how copy_bitmap places pixels without asking for clipping.
 * Sources get numbered pixels and destinations are Guarded bitmaps with a known fill, so each test
 * can work out the wanted value of a destination pixel and then ask whether the guards survived.
 * The heap tests read the global mem_list and the machine's in-use count, which is why the fixture
 * starts a machine before each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "pc/machine/machine.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/guarded_bitmap.h"
#include "tests/support/machine.h"
#include <korvel/bitmap.h>
#include <korvel/memory.h>

namespace {

using test::Guarded;

// The header lies directly before the block, so one header back from the block's address reaches
// it. Pass only a non-null block from the library's allocator.
MemBlockHeader* header_of(void* block) {
    return static_cast<MemBlockHeader*>(block) - 1;
}

// The heap tests expect exact byte counts and an empty list at the end, so nothing from an earlier
// test may remain.
class BitmapTest : public testing::Test {
  protected:
    void SetUp() override { test::start_machine(); }
};

TEST_F(BitmapTest, CreateMakesRecordRowTableAndPixelsInThatOrderAllZero) {
    Bitmap* b = create_bitmap(5, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 5);
    EXPECT_EQ(b->height, 3);
    // Newest first: the pixels, then the row table, then the record.
    ASSERT_EQ(mem_list, b->pixels);
    EXPECT_EQ(header_of(b->pixels)->next, b->row_offsets);
    EXPECT_EQ(header_of(b->row_offsets)->next, b);
    EXPECT_EQ(header_of(b)->next, nullptr);
    // The sum is exact: the record, 12 bytes of offsets, 15 of pixels and one header per block.
    // Rounding block sizes up would fail here.
    EXPECT_EQ(test::machine().heap().in_use(),
              sizeof(Bitmap) + 3 * sizeof(int32_t) + 15 + 3 * sizeof(MemBlockHeader));
    EXPECT_EQ(std::vector<int32_t>(b->row_offsets, b->row_offsets + 3),
              (std::vector<int32_t>{0, 5, 10}));
    for (int i = 0; i < 15; ++i) EXPECT_EQ(b->pixels[i], 0) << i;
    free_bitmap(b);
    EXPECT_EQ(mem_list, nullptr);
    EXPECT_EQ(test::machine().heap().in_use(), 0u);
}

TEST_F(BitmapTest, ZeroSizesGiveNullBlocksAndFreeCleanly) {
    Bitmap* no_rows = create_bitmap(7, 0);
    EXPECT_EQ(no_rows->row_offsets, nullptr);
    EXPECT_EQ(no_rows->pixels, nullptr);
    EXPECT_EQ(mem_list, no_rows);

    // Three rows of no width still need a row table, whose offsets are all y * 0. Only the pixel
    // block has size zero.
    Bitmap* no_columns = create_bitmap(0, 3);
    ASSERT_NE(no_columns->row_offsets, nullptr);
    EXPECT_EQ(std::vector<int32_t>(no_columns->row_offsets, no_columns->row_offsets + 3),
              (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(no_columns->pixels, nullptr);

    // The older bitmap goes first, so its record is unlinked from the tail of the list while newer
    // blocks are still ahead of it.
    free_bitmap(no_rows);
    free_bitmap(no_columns);
    free_bitmap(nullptr);
    EXPECT_EQ(mem_list, nullptr);
    EXPECT_EQ(test::machine().heap().in_use(), 0u);
}

// A source whose every pixel is distinct and non-zero, so that any pixel in
// the wrong place shows.
Bitmap* numbered_source(int32_t width, int32_t height) {
    Bitmap* s = create_bitmap(width, height);
    // Values run from 1 to 250 and then repeat, so pixels are distinct only up to 250 of them; the
    // largest source here has 100. Zero stays free to mean untouched.
    for (int32_t i = 0; i < width * height; ++i) s->pixels[i] = uint8_t(1 + i % 250);
    return s;
}

// Source size, destination size, and where the source's top left corner lands in the destination.
struct BlitCase {
    const char* name;
    int32_t sw, sh, dw, dh, x, y;
};

void PrintTo(const BlitCase& c, std::ostream* os) {
    *os << c.name;
}

class BlitClipping : public BitmapTest, public testing::WithParamInterface<BlitCase> {};

// Every destination pixel covered by the placed source holds the source pixel
// beneath it; every other one is untouched; nothing outside is written.
TEST_P(BlitClipping, CopiesExactlyTheOverlap) {
    const BlitCase& c = GetParam();
    Bitmap* source = numbered_source(c.sw, c.sh);
    Guarded dest(c.dw, c.dh);
    blit_bitmap(source, dest.bitmap(), c.x, c.y);
    for (int32_t y = 0; y < c.dh; ++y) {
        for (int32_t x = 0; x < c.dw; ++x) {
            // 64 bits are needed for the extreme positions: 0 - INT32_MIN is 2147483648, one more
            // than an int32_t holds.
            int64_t sx = int64_t(x) - c.x, sy = int64_t(y) - c.y;
            bool covered = sx >= 0 && sx < c.sw && sy >= 0 && sy < c.sh;
            uint8_t want = covered ? source->pixels[sy * c.sw + sx] : 0;
            ASSERT_EQ(dest.at(x, y), want) << "at " << x << ", " << y;
        }
    }
    EXPECT_TRUE(dest.guards_intact());
}

// The edge cases sit one step from overlapping: a source 5 wide at x = -5 ends in column -1, and
// at x = 8 it starts just past column 7. The far ones make position plus size overflow 32 bits, as
// INT32_MAX - 2 + 5 does. Names become part of the test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlitClipping,
    testing::Values(
        // Columns 3..9 and rows 2..9 of the source land on columns 0..6, rows 0..7.
        BlitCase{"past_left_and_top", 10, 10, 8, 8, -3, -2},
        // Wider and taller than the destination on both sides: fills it exactly.
        BlitCase{"over_every_edge", 10, 10, 8, 8, -1, -1},
        BlitCase{"wider_on_both_sides_only", 10, 3, 8, 8, -1, 2},
        BlitCase{"past_right_and_bottom", 5, 5, 8, 8, 5, 6}, BlitCase{"inside", 3, 2, 8, 8, 2, 3},
        BlitCase{"fills_exactly", 8, 8, 8, 8, 0, 0}, BlitCase{"at_right_edge", 5, 5, 8, 8, 8, 0},
        BlitCase{"at_bottom_edge", 5, 5, 8, 8, 0, 8}, BlitCase{"just_left", 5, 5, 8, 8, -5, 0},
        BlitCase{"just_above", 5, 5, 8, 8, 0, -5}, BlitCase{"far_right", 5, 5, 8, 8, INT32_MAX, 0},
        BlitCase{"far_left_and_up", 5, 5, 8, 8, INT32_MIN, INT32_MIN},
        BlitCase{"far_down", 5, 5, 8, 8, 0, INT32_MAX - 2},
        BlitCase{"empty_source", 0, 0, 8, 8, 0, 0},
        BlitCase{"empty_destination", 5, 5, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<BlitCase>& info) { return std::string(info.param.name); });

TEST_F(BitmapTest, BlitAtTheOriginEqualsCopy) {
    Bitmap* source = numbered_source(6, 4);
    Guarded by_blit(9, 7, 0x33), by_copy(9, 7, 0x33);
    blit_bitmap(source, by_blit.bitmap(), 0, 0);
    copy_bitmap(source, by_copy.bitmap(), 0, 0);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) ASSERT_EQ(by_blit.at(x, y), by_copy.at(x, y));
    // Two routines that both did nothing would agree above, so the source's last pixel (index 23,
    // value 24) and its untouched right neighbour are checked by value.
    EXPECT_EQ(by_copy.at(5, 3), source->pixels[3 * 6 + 5]);
    EXPECT_EQ(by_copy.at(6, 3), 0x33);
}

TEST_F(BitmapTest, CopyPlacesRowsByTheDestinationWidthAndCopiesZeros) {
    Bitmap* source = numbered_source(3, 2);
    source->pixels[4] = 0; // colour 0 is copied like any other
    // The 3 x 2 source at (4, 3) ends exactly in the last column and row of 7 x 5, so the test for
    // covered pixels needs no upper bounds.
    Guarded dest(7, 5, 0x55);
    copy_bitmap(source, dest.bitmap(), 4, 3);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            bool covered = x >= 4 && y >= 3;
            uint8_t want = covered ? source->pixels[(y - 3) * 3 + (x - 4)] : 0x55;
            ASSERT_EQ(dest.at(x, y), want) << x << ", " << y;
        }
    // Index 4 is column 1, row 1 of the source, which lands at (5, 4).
    EXPECT_EQ(dest.at(5, 4), 0);
    EXPECT_TRUE(dest.guards_intact());
}

TEST_F(BitmapTest, EmptySourceCopiesNothing) {
    // The height is not zero, so a copy that loops over rows meets four rows of no pixels and a
    // null pixel block.
    Bitmap* empty = create_bitmap(0, 4);
    Guarded dest(4, 4, 0x55);
    copy_bitmap(empty, dest.bitmap(), 0, 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) ASSERT_EQ(dest.at(x, y), 0x55);
}

// As the bulge program covers the screen with a small picture: tiles at
// multiples of its size, one past the right and bottom edges.
TEST_F(BitmapTest, TilingOnePastTheEdgesFillsExactlyAndWritesNothingOutside) {
    const int32_t tw = 7, th = 5, dw = 20, dh = 13;
    Bitmap* tile = numbered_source(tw, th);
    Guarded dest(dw, dh);
    // 20 / 7 + 1 gives tiles at x = 0, 7 and 14, the last reaching column 20, one too far; 13 / 5
    // + 1 gives y = 0, 5 and 10, reaching row 14, two too far. Clipping must drop the excess.
    for (int32_t r = 0; r < dh / th + 1; ++r)
        for (int32_t c = 0; c < dw / tw + 1; ++c) blit_bitmap(tile, dest.bitmap(), c * tw, r * th);
    for (int32_t y = 0; y < dh; ++y)
        for (int32_t x = 0; x < dw; ++x)
            ASSERT_EQ(dest.at(x, y), tile->pixels[(y % th) * tw + x % tw]) << x << ", " << y;
    EXPECT_TRUE(dest.guards_intact());
}

} // namespace
