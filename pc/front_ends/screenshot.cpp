/*
 * Names, reshapes and saves screenshots. A frame may go to save_png() as it is or first through
 * in_screen_shape(), which builds a new indexed frame and leaves its source untouched; no state is
 * kept between calls.
 */
#include "pc/front_ends/screenshot.h"

#include <cstdio>

#include "pc/front_ends/capture.h"

namespace pc {

std::string shot_stem(const std::string& program, std::time_t when, uint32_t frame) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    char number[16];
    std::snprintf(number, sizeof number, "%06u", frame);
    return program + "-" + stamp + "-frame" + number;
}

Frame in_screen_shape(const Frame& frame, uint32_t across) {
    Frame out;
    out.number = frame.number;
    out.start_address = frame.start_address;
    out.palette = frame.palette;
    out.width = frame.width * across;
    // Rounded to the nearest row: a 4:3 picture of the new width.
    out.height = uint32_t((uint64_t(out.width) * 3 + 2) / 4);
    // A frame with a width but no rows would otherwise get a height from its width alone, and the
    // loop would read rows it does not have.
    if (frame.width == 0 || frame.height == 0) {
        out.width = out.height = 0;
        return out;
    }
    out.pixels.resize(size_t(out.width) * out.height);
    for (uint32_t y = 0; y < out.height; ++y) {
        // The source row under the centre of the output row.
        uint32_t from_y =
            uint32_t((uint64_t(2 * y + 1) * frame.height) / (2 * uint64_t(out.height)));
        // For 200 rows made 720, output rows 0 to 3 take row 0 (7 * 200 / 1440 is 0) and row 4
        // takes row 1 (9 * 200 / 1440).
        const uint8_t* from = frame.pixels.data() + size_t(from_y) * frame.width;
        uint8_t* to = out.pixels.data() + size_t(y) * out.width;
        for (uint32_t x = 0; x < frame.width; ++x)
            for (uint32_t k = 0; k < across; ++k) *to++ = from[x];
    }
    return out;
}

std::string save_png(const std::string& path, const Frame& frame, const PngText& text) {
    return write_frame_png(path, frame, text);
}

} // namespace pc
