// The window's inspector panel, fed from the machine's side: while the panel
// is open an inspection watches the machine and the panel is given its
// snapshot at the frames, twice a second (and at every frame the window
// is stepped through); closed, nothing watches and nothing is taken.
#pragma once
#include <memory>

#include "pc/front_ends/window/window.h"

namespace pc {

std::unique_ptr<WindowFrontEnd> with_inspector(std::unique_ptr<WindowFrontEnd> window);

} // namespace pc
