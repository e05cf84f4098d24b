// The window's keys on the picture (Alt+/): the frame on show enlarged to
// the picture's size in the window, pixel for pixel of the screen, with the
// list in a box over its middle, so the text is as sharp and as large at
// every window size as the box allows. It goes at the next key.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/devices/vga/frame.h"

namespace pc {

// `picture` at `width` x `height` (the letterbox of the window), the
// `lines` over it in the largest whole size of the panel's font that fits,
// at least its own; lines or characters that do not fit even so are left
// out. Two colours of the picture's palette, the ones it uses least, become
// the box's and the text's; the picture's pixels of those colours take the
// nearest of the others.
Frame help_overlay(const Frame& picture, const std::vector<std::string>& lines, uint32_t width,
                   uint32_t height);

} // namespace pc
