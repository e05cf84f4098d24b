// One picture as the monitor is sent it, composed at a vertical retrace.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace pc {

// The largest picture the registers can describe: the horizontal display end
// (8 bits) counts up to 256 character clocks of four pixels each, the
// vertical display end (10 bits) up to 1024 scan lines, a row each at most.
constexpr uint32_t largest_frame_width = 256 * 4;
constexpr uint32_t largest_frame_height = 1024;

// One displayed picture: the visible area of video memory through the DAC.
struct Frame {
    uint32_t number = 0;        // from 1, by retrace starts since the first graphics mode
    uint32_t start_address = 0; // CRTC start address latched at this retrace
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;        // width x height colour indexes, rows top to bottom
    std::array<uint8_t, 768> palette{}; // the DAC at this retrace, 6-bit values

    // What the scan-out knew as it composed the pixels over the picture this
    // frame held before: the number of the frame that picture was composed
    // for (0 when there was none of this size, or the pixels came from
    // elsewhere), and the rows that differ from it, top to bottom. A front
    // end with that picture on show need look at no other row.
    uint32_t compared_with = 0;
    std::vector<uint32_t> changed_rows;
    // The number the scan-out last composed the pixels for.
    uint32_t composed_for = 0;

    // Whether the rows that differ from `shown`, a picture of the same size
    // and colours, are just changed_rows.
    bool changes_known_from(const Frame& shown) const {
        return compared_with != 0 && shown.number == compared_with && shown.width == width &&
               shown.height == height;
    }
};

} // namespace pc
