/*
 * Keeps a copy of the picture last drawn and compares new frames with it by size, palette and
 * pixels, so one differing only in number or start address needs no drawing.
 */
#include "pc/front_ends/common/shown_frame.h"

#include <cstring>

namespace pc {

bool ShownFrame::needs_drawing(const Frame& frame) const {
    return whole_ || frame.width != last_.width || frame.height != last_.height ||
           frame.palette != last_.palette || frame.pixels != last_.pixels;
}

void ShownFrame::shown(const Frame& frame) {
    // Assigned field by field: the pixel buffer keeps its capacity.
    last_.pixels = frame.pixels;
    take_all_but_pixels(frame);
}

// The offset serves both buffers, so widths and pixel counts must already match, as the templated
// shown() checks.
void ShownFrame::copy_row(const Frame& frame, uint32_t r) {
    const size_t at = size_t(r) * frame.width;
    std::memcpy(last_.pixels.data() + at, frame.pixels.data() + at, frame.width);
}

void ShownFrame::take_all_but_pixels(const Frame& frame) {
    last_.number = frame.number;
    last_.start_address = frame.start_address;
    last_.width = frame.width;
    last_.height = frame.height;
    last_.palette = frame.palette;
    whole_ = false;
}

void ShownFrame::forget() {
    last_ = Frame{};
    whole_ = true;
}

} // namespace pc
