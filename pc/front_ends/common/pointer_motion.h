// Host pointer positions in a window become mouse motion in mickeys, scaled
// so that moving across the picture moves the mouse across the emulated
// screen. Only motion within the window counts: the pointer coming to rest
// under a window that opens, entering it, or focus moving gives a new
// starting point and no motion.
#pragma once
#include <cstdint>
#include <optional>
#include <utility>

#include "pc/front_ends/common/window_geometry.h"

namespace pc {

class PointerMotion {
  public:
    // The picture occupies `picture` (window coordinates) and shows
    // width x height pixels of the emulated screen.
    void set_picture(Rect picture, uint32_t width, uint32_t height);
    // The next position is a starting point, not a motion.
    void forget() { last_.reset(); }
    // The pointer is at (x, y): the motion since the last position, in
    // mickeys; what a slow motion leaves over is kept for the next.
    std::pair<int32_t, int32_t> moved_to(int32_t x, int32_t y);

  private:
    static int32_t scaled(int64_t window_delta, uint32_t pixels, int32_t across,
                          int64_t& remainder);

    Rect picture_;
    uint32_t width_ = 0, height_ = 0;
    std::optional<std::pair<int32_t, int32_t>> last_;
    int64_t remainder_x_ = 0, remainder_y_ = 0;
};

} // namespace pc
