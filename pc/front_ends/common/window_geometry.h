// Where the picture goes in a window: the shape of the display of the time
// (4:3, whatever the mode's pixel count), letterboxed, and the window's
// default size.
#pragma once
#include <cstdint>
#include <optional>

namespace pc {

struct Rect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int32_t w = 0, h = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The largest 4:3 rectangle centred in a width x height area; the rest are
// black bars, left and right or above and below.
Rect letterbox(int32_t width, int32_t height);

// Rows that window sizes come in multiples of: 240 (the 4:3 picture of the
// time in square pixels at 320 wide), or the picture's own height when it
// has more rows, so that its rows still scale by a whole factor.
int32_t window_rows_unit(uint32_t picture_height);

// The window's size for a picture of `picture_height` rows: `scale` times the
// unit when a scale is asked for, else the largest multiple up to three that
// fits the usable desktop (less a margin for the window's frame), at least one.
Size default_window_size(uint32_t picture_height, std::optional<uint32_t> scale, Size desktop);

// After a mode change: a window whose 4:3 picture would show the new
// picture's rows less than twice each (a 960 x 720 window and 480 rows:
// once each, and smoothed) grows to the largest whole factor of them, two
// or more, that fits the usable desktop (less the frame's margin); none
// when it would not grow or nothing fits.
std::optional<Size> grown_window_size(uint32_t picture_height, Size window, Size desktop);

} // namespace pc
