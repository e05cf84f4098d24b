/*
 * Works out 4:3 picture and window sizes in whole pixels, with products taken in 64 bits so that
 * large sizes do not overflow.
 */
#include "pc/front_ends/common/window_geometry.h"

#include <algorithm>

namespace pc {

namespace {
// Room for a title bar and borders, which are not known before the window
// exists.
constexpr int32_t frame_margin = 64;

// Adding 1 before dividing by 3 rounds to the nearest pixel: 350 rows give 1401 / 3 = 467 columns.
int32_t width_for(int64_t height) {
    return int32_t((height * 4 + 1) / 3);
}
} // namespace

Rect letterbox(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return {};
    Rect r;
    // Compares the shapes by cross-multiplying, without rounding: 1920 x 1080 is wider than 4:3,
    // so the picture is 1440 x 1080 at x = 240.
    if (int64_t(width) * 3 >= int64_t(height) * 4) {
        r.h = height;
        r.w = std::min(width, width_for(height));
    } else {
        r.w = width;
        r.h = std::min(height, int32_t((int64_t(width) * 3 + 2) / 4));
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

int32_t window_rows_unit(uint32_t picture_height) {
    return picture_height > 240 ? int32_t(std::min<uint32_t>(picture_height, 4096)) : 240;
}

Size default_window_size(uint32_t picture_height, std::optional<uint32_t> scale, Size desktop) {
    int64_t unit = window_rows_unit(picture_height);
    int64_t factor = 1;
    if (scale) {
        factor = *scale;
    } else {
        // For 400 rows on a 1920 x 1080 desktop, 1200 exceeds the 1016 available but 800 fits,
        // giving 1067 x 800. If neither factor fits, 1 stands unchecked.
        for (int64_t k = 3; k > 1; --k) {
            if (k * unit <= desktop.h - frame_margin && width_for(k * unit) <= desktop.w) {
                factor = k;
                break;
            }
        }
    }
    int64_t h = factor * unit;
    return {width_for(h), int32_t(h)};
}

std::optional<Size> grown_window_size(uint32_t picture_height, Size window, Size desktop) {
    if (picture_height == 0) return std::nullopt;
    const int64_t rows = picture_height;
    const int64_t shown = letterbox(window.w, window.h).h;
    if (shown >= 2 * rows) return std::nullopt;
    // Tries the largest whole multiple first and stops at 2; nullopt means no larger size is
    // offered.
    for (int64_t k = (desktop.h - frame_margin) / rows; k >= 2; --k) {
        const int64_t h = k * rows;
        if (width_for(h) > desktop.w) continue;
        if (h <= shown) return std::nullopt;
        return Size{width_for(h), int32_t(h)};
    }
    return std::nullopt;
}

} // namespace pc
