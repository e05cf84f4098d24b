// The memory of the frame on show that lets a front end leave an unchanged
// frame standing and draw only what changed.
#include <gtest/gtest.h>

#include <vector>

#include "pc/front_ends/common/shown_frame.h"

namespace {

pc::Frame frame(uint8_t pixel) {
    pc::Frame f;
    f.width = 2;
    f.height = 2;
    f.pixels = {0, 1, 2, pixel};
    f.palette[3] = 63;
    return f;
}

TEST(ShownFrame, TheFirstFrameIsDrawnWholeAndTheSameAgainNotAtAll) {
    pc::ShownFrame s;
    EXPECT_TRUE(s.needs_drawing(frame(3)));
    EXPECT_EQ(s.on_show(), nullptr);
    s.shown(frame(3));
    pc::Frame again = frame(3);
    again.number = 2; // another retrace, the same picture
    again.start_address = 0x4B00;
    EXPECT_FALSE(s.needs_drawing(again));
    ASSERT_NE(s.on_show(), nullptr);
    EXPECT_EQ(s.on_show()->pixels, frame(3).pixels);
}

TEST(ShownFrame, APixelThePaletteOrTheSizeMakesADifference) {
    pc::Frame pixel = frame(4), colour = frame(3), size = frame(3);
    colour.palette[767] = 1;
    size.width = 4;
    size.height = 1;
    for (const pc::Frame* f : {&pixel, &colour, &size}) {
        pc::ShownFrame s;
        s.shown(frame(3));
        EXPECT_TRUE(s.needs_drawing(*f));
    }
}

TEST(ShownFrame, ALostPictureIsDrawnWholeEvenUnchanged) {
    pc::ShownFrame lost, forgotten;
    lost.shown(frame(3));
    forgotten.shown(frame(3));
    lost.lose();
    forgotten.forget();
    for (pc::ShownFrame* s : {&lost, &forgotten}) {
        EXPECT_TRUE(s->must_draw_whole());
        EXPECT_TRUE(s->needs_drawing(frame(3)));
        EXPECT_EQ(s->on_show(), nullptr);
    }
    // Once drawn, it is on show again.
    lost.shown(frame(3));
    EXPECT_FALSE(lost.needs_drawing(frame(3)));
}

// Told which rows changed, it takes those rows and everything but the
// pixels; a frame of another size, or the first after the picture was lost,
// it takes whole whatever it is told.
TEST(ShownFrame, ToldTheChangedRowsItTakesThemAndWholeWhenItMust) {
    auto rows_of = [](std::vector<uint8_t> pixels, uint32_t width) {
        pc::Frame f;
        f.width = width;
        f.height = uint32_t(pixels.size()) / width;
        f.pixels = std::move(pixels);
        return f;
    };
    const pc::Frame before = rows_of({1, 1, 2, 2, 3, 3, 4, 4}, 2);
    pc::Frame after = rows_of({1, 1, 9, 9, 3, 3, 8, 7}, 2);
    after.number = 7;
    after.palette[5] = 21;
    const auto rows_1_and_3 = [](uint32_t r) { return r == 1 || r == 3; };

    pc::ShownFrame s;
    s.shown(before);
    s.shown(after, rows_1_and_3);
    ASSERT_NE(s.on_show(), nullptr);
    EXPECT_EQ(s.on_show()->pixels, after.pixels);
    EXPECT_EQ(s.on_show()->number, 7u);
    EXPECT_EQ(s.on_show()->palette, after.palette);
    EXPECT_FALSE(s.needs_drawing(after));

    const auto none = [](uint32_t) { return false; };
    const pc::Frame wider = rows_of({5, 5, 5, 5, 6, 6, 6, 6}, 4);
    pc::ShownFrame resized, lost;
    resized.shown(before);
    resized.shown(wider, none);
    lost.shown(before);
    lost.lose();
    lost.shown(after, none);
    EXPECT_EQ(resized.on_show()->pixels, wider.pixels);
    EXPECT_EQ(resized.on_show()->width, 4u);
    EXPECT_EQ(lost.on_show()->pixels, after.pixels);
}

} // namespace
