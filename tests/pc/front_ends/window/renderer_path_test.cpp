// The GPU path's drawing, read back pixel for pixel: through SDL's software
// renderer over a surface of the test's own, which keeps whatever it held
// before. A window's drawable on the X server of the window tests comes back
// black after a resize, so there a picture drawn without clearing the bars
// first looks the same as a right one; here the surface starts as garbage,
// as a real GPU's back buffer may.
#include <gtest/gtest.h>

#include <SDL.h>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pc/front_ends/common/shown_frame.h"
#include "pc/front_ends/window/renderer_path.h"
#include "tests/support/letterboxed_picture.h"

namespace {

struct DrawnCase {
    const char* name;
    int width, height; // the renderer's output, as a window's drawable
    bool blank;        // a frame of no size, as between modes
};

void PrintTo(const DrawnCase& c, std::ostream* os) {
    *os << c.name;
}

// Leftovers of some other picture, a colour a pixel, none of them black.
void fill_with_garbage(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            row[x] = 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) | 0x404040u);
    }
}

class RendererPathDrawing : public testing::TestWithParam<DrawnCase> {};

TEST_P(RendererPathDrawing, LeavesOnlyTheLetterboxedPictureWhateverTheTargetHeld) {
    const DrawnCase& c = GetParam();
    // A user's environment may ask SDL to filter linearly by default; the
    // whole-factor step must stay nearest all the same.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Surface* target =
        SDL_CreateRGBSurfaceWithFormat(0, c.width, c.height, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    auto path = pc::RendererPath::over(renderer);

    // Twice, garbage before each: the second frame finds its textures made.
    pc::ShownFrame shown;
    std::string seen;
    for (uint8_t shift : {0, 1}) {
        fill_with_garbage(target);
        pc::Frame frame = c.blank ? pc::Frame{} : test::test_card(shift);
        const bool drew = path->draw(frame, shown);
        const uint32_t* pixels = static_cast<const uint32_t*>(target->pixels);
        const int stride = target->pitch / 4;
        auto rgb_at = [&](int x, int y) {
            const uint32_t p = pixels[y * stride + x];
            return std::array<uint8_t, 3>{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        };
        int bars = 0, picture = 0;
        if (c.blank) {
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    auto p = rgb_at(x, y);
                    bars += p[0] != 0 || p[1] != 0 || p[2] != 0;
                }
        } else {
            const test::PictureFaults faults =
                test::letterboxed_faults(frame, c.width, c.height, rgb_at);
            bars = faults.bars;
            picture = faults.picture;
        }
        char line[120];
        std::snprintf(line, sizeof line, "%s, %d wrong in the bars, %d in the picture\n",
                      drew ? "drawn" : "not drawn", bars, picture);
        seen += line;
    }
    path.reset();
    SDL_FreeSurface(target);
    EXPECT_EQ(seen, "drawn, 0 wrong in the bars, 0 in the picture\n"
                    "drawn, 0 wrong in the bars, 0 in the picture\n");
}

INSTANTIATE_TEST_SUITE_P(Sizes, RendererPathDrawing,
                         testing::Values(
                             // Three times with bars left and right, above and below; three
                             // times without; two and a half times; nothing to show.
                             DrawnCase{"WholeBarsAtTheSides", 1280, 720, false},
                             DrawnCase{"WholeBarsAboveAndBelow", 960, 900, false},
                             DrawnCase{"WholeNoBars", 960, 720, false},
                             DrawnCase{"BetweenBarsAtTheSides", 1000, 600, false},
                             DrawnCase{"NoFrameIsAllBlack", 640, 480, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
