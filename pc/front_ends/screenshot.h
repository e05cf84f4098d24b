// Screenshots of the window: the frame on show as an indexed PNG file, as
// the adapter sends it or enlarged to the shape the window gives it, each
// appearing only whole (a WholeFile), so that no reader ever sees half a
// file and a killed run leaves no temporary.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "pc/devices/vga/frame.h"
#include "pc/front_ends/capture.h"

namespace pc {

// The enlargement of the picture "as shown": x 3 across.
inline constexpr uint32_t shown_scale = 3;

// "starfield-20261222-115301-frame000123": the program, the local date and
// time, and the frame's number, so that shots sort in the order taken.
std::string shot_stem(const std::string& program, std::time_t when, uint32_t frame);

// `frame` in the 4:3 shape of the screen by nearest neighbour, still
// indexed with its palette: every column made `across` columns, and the
// rows repeated to a height of 3/4 of the new width (320 x 200 becomes
// 960 x 720, each row three or four times: 3.6 on average; 320 x 240 rows
// three times each).
Frame in_screen_shape(const Frame& frame, uint32_t across);

// Writes `frame` as `path` (write_frame_png's file) with the text chunks.
// Empty on success, else what went wrong.
std::string save_png(const std::string& path, const Frame& frame, const PngText& text = {});

} // namespace pc
