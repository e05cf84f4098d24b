/*
 * Turns successive pointer positions into mickeys by the ratio of emulated pixels to picture size,
 * carrying each axis's division remainder over to the next move.
 */
#include "pc/front_ends/common/pointer_motion.h"

#include "pc/firmware/mouse_driver.h"

namespace pc {

void PointerMotion::set_picture(Rect picture, uint32_t width, uint32_t height) {
    if (picture == picture_ && width == width_ && height == height_) return;
    picture_ = picture;
    width_ = width;
    height_ = height;
    // The remainders are in units of the old picture size and mean nothing under a new one.
    remainder_x_ = remainder_y_ = 0;
    forget();
}

int32_t PointerMotion::scaled(int64_t window_delta, uint32_t pixels, int32_t across,
                              int64_t& remainder) {
    if (across <= 0 || pixels == 0) return 0;
    // With `across` 3 and a product of 2 for each move, three moves give 0, 1 and 1 mickeys.
    remainder += window_delta * int64_t(pixels) * MouseDriver::mickeys_per_pixel;
    int64_t mickeys = remainder / across;
    remainder -= mickeys * across;
    return int32_t(mickeys);
}

std::pair<int32_t, int32_t> PointerMotion::moved_to(int32_t x, int32_t y) {
    if (!last_) {
        last_ = {x, y};
        return {0, 0};
    }
    int64_t dx = int64_t(x) - last_->first, dy = int64_t(y) - last_->second;
    last_ = {x, y};
    return {scaled(dx, width_, picture_.w, remainder_x_),
            scaled(dy, height_, picture_.h, remainder_y_)};
}

} // namespace pc
