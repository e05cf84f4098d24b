// The starfield's frames as it captures them, headless in virtual time, read
// once for every benchmark that needs them: the window's sent pixels, and
// the window floors, which draw what the starfield changes.
#pragma once
#include <string>
#include <vector>

#include "pc/devices/vga/frame.h"

namespace bench {

// The frames, or none and why not in `problem`.
const std::vector<pc::Frame>& starfield_frames(std::string& problem);

// A file of what changed from each frame to the next, a line a frame of
// "x y colour " for every source pixel that changed (bench/window_floor.cpp
// reads it); gone when the benchmarks end. Empty, and why in `problem`, when
// there is none.
std::string starfield_changes_file(std::string& problem);

} // namespace bench
