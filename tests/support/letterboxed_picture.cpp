/*
 * Makes a test frame and counts the pixels in which a drawn window departs from it. The checker
 * works out the picture's rectangle from the window size, then sorts each pixel into bar or
 * picture and tests it against the frame's palette colours. A pixel adds at most one fault,
 * however many of its channels are wrong.
 */
#include "tests/support/letterboxed_picture.h"

#include <algorithm>

#include "pc/devices/vga/dac_colour.h"

namespace test {

pc::Frame test_card(uint8_t shift) {
    pc::Frame f;
    f.number = 1;
    f.width = 320;
    f.height = 240;
    f.pixels.resize(320 * 240);
    // The index grows by 1 per band across and 7 per band down, modulo 256: with shift 0, x = 5
    // and y = 3 give 8.
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x)
            f.pixels[y * 320 + x] = uint8_t((x / 5 + y / 3 * 7 + shift) & 0xFF);
    for (int i = 0; i < 256; ++i) {
        f.palette[size_t(i) * 3] = uint8_t(i & 63);
        f.palette[size_t(i) * 3 + 1] = uint8_t((i * 3) & 63);
        f.palette[size_t(i) * 3 + 2] = uint8_t((63 - i) & 63);
    }
    return f;
}

PictureFaults letterboxed_faults(const pc::Frame& frame, int W, int H,
                                 const std::function<std::array<uint8_t, 3>(int, int)>& rgb_at) {
    const int fw = int(frame.width), fh = int(frame.height);
    // The largest 4:3 rectangle, centred.
    const int pw = std::min(W, H * 4 / 3), ph = std::min(H, W * 3 / 4);
    // A 1000 x 600 window gets an 800 x 600 picture with x0 = 100 and y0 = 0; 800 is no multiple
    // of 320, so the test card is not at a whole factor there.
    const int x0 = (W - pw) / 2, y0 = (H - ph) / 2;
    const bool whole = pw % fw == 0 && ph % fh == 0;
    auto colour = [&](int sx, int sy, int k) {
        sx = std::clamp(sx, 0, fw - 1);
        sy = std::clamp(sy, 0, fh - 1);
        uint8_t index = frame.pixels[size_t(sy) * size_t(fw) + size_t(sx)];
        return int(pc::dac_to_8bit(frame.palette[index * 3u + unsigned(k)]));
    };
    PictureFaults faults;
    for (int py = 0; py < H; ++py)
        for (int px = 0; px < W; ++px) {
            const std::array<uint8_t, 3> got = rgb_at(px, py);
            if (px < x0 || px >= x0 + pw || py < y0 || py >= y0 + ph) {
                faults.bars += got[0] != 0 || got[1] != 0 || got[2] != 0;
                continue;
            }
            // The emulated pixel under this one's centre, and its
            // neighbours towards the nearer edges.
            const double fx = (px - x0 + 0.5) * fw / pw, fy = (py - y0 + 0.5) * fh / ph;
            const int sx = int(fx), sy = int(fy);
            // At 800 across for 320, the first pixel has fx = 0.2 and nx = -1, which colour clamps
            // to 0; the second has fx = 0.6 and nx = 1.
            const int nx = fx - sx < 0.5 ? sx - 1 : sx + 1, ny = fy - sy < 0.5 ? sy - 1 : sy + 1;
            bool right = true;
            for (int k = 0; k < 3; ++k) {
                if (whole) {
                    right = right && got[size_t(k)] == colour(sx, sy, k);
                    continue;
                }
                int lo = 255, hi = 0;
                for (int ax : {sx, nx})
                    for (int ay : {sy, ny}) {
                        lo = std::min(lo, colour(ax, ay, k));
                        hi = std::max(hi, colour(ax, ay, k));
                    }
                // One level of slack on either side allows for rounding in the scaling.
                right = right && got[size_t(k)] + 1 >= lo && got[size_t(k)] <= hi + 1;
            }
            faults.picture += !right;
        }
    return faults;
}

} // namespace test
