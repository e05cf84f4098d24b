// What a window should show of a frame, pixel for pixel, bars included, and
// a test card to show: for the tests of the window's drawing, on an X server
// and off one.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "pc/devices/vga/frame.h"

namespace test {

// A 320 x 240 frame of bands five pixels wide and three tall, each band a
// colour index of its own (moved along by `shift`), in a palette whose red,
// green and blue all differ from band to band.
pc::Frame test_card(uint8_t shift);

// Pixels of a width x height picture that are not what a window of that
// size should show of `frame`.
struct PictureFaults {
    int bars = 0;    // pixels outside the picture that are not black
    int picture = 0; // pixels of the picture that are not its frame's
};

// Compares the pixels `rgb_at(x, y)` gives (red, green, blue) with the
// frame's largest 4:3 picture, centred (worked out here, not asked of the
// window), black around it. At a whole factor every emulated pixel is a
// solid block of its colour; at another the whole-factor blocks are brought
// to the size linearly, so each screen pixel is its own emulated pixel's
// colour or lies between it and a neighbour's.
PictureFaults letterboxed_faults(const pc::Frame& frame, int width, int height,
                                 const std::function<std::array<uint8_t, 3>(int, int)>& rgb_at);

} // namespace test
