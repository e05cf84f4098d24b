#include "pc/front_ends/common/shown_frame.h"

namespace pc {

bool ShownFrame::needs_drawing(const Frame& frame) const {
    return whole_ || frame.width != last_.width || frame.height != last_.height ||
           frame.palette != last_.palette || frame.pixels != last_.pixels;
}

void ShownFrame::shown(const Frame& frame) {
    // Assigned field by field: the pixel buffer keeps its capacity.
    last_.number = frame.number;
    last_.start_address = frame.start_address;
    last_.width = frame.width;
    last_.height = frame.height;
    last_.pixels = frame.pixels;
    last_.palette = frame.palette;
    whole_ = false;
}

void ShownFrame::forget() {
    last_ = Frame{};
    whole_ = true;
}

} // namespace pc
