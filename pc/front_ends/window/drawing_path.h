// One way of bringing a frame to the window's screen. The window draws by
// one of them at a time, chosen where the window is made (window.cpp):
//   renderer_path  the GPU scales, through SDL's accelerated renderer, once
//                  the renderer probe (renderer_probe.h) has found a GPU;
//   x11_path       the CPU scales into a picture shared with the X server;
//   surface_path   the CPU scales into SDL's window surface, elsewhere.
// Each is the picture letterboxed in the window in the 4:3 shape, scaled
// crisply: by whole factors, then linearly to the final size.
#pragma once
#include "pc/devices/vga/frame.h"
#include "pc/front_ends/common/shown_frame.h"

namespace pc {

class DrawingPath {
  public:
    virtual ~DrawingPath() = default;
    // Draws `frame` (only what differs from what `shown` has on show, where
    // the path can) and tells `shown` it is on show. False when nothing
    // could be drawn.
    virtual bool draw(const Frame& frame, ShownFrame& shown) = 0;
    // Whether the GPU draws. A GPU path that cannot draw has given up for
    // good (it said why on stderr): the CPU is to draw from then on.
    virtual bool on_gpu() const { return false; }
};

} // namespace pc
