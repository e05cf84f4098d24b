// The memory of the frame on show that lets a front end leave an unchanged
// frame standing and draw only what changed.
#include <gtest/gtest.h>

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

} // namespace
