// The window front end, loaded when a window is wanted: SDL and the display
// libraries are mapped only then, so that a run without a window carries
// none of them.
//
// The module (libkorvel-window.so) is looked for in this order: the path
// in KORVEL_WINDOW_MODULE; beside the program's real location; where the
// installed programs find it from theirs; the build's lib/ folder; the
// installed lib/korvel/.
#pragma once
#include <memory>
#include <string>

#include "pc/front_ends/window/window.h"

namespace pc {

// A window front end, or null with why not in `error` (no module found, or
// the window cannot be opened).
std::unique_ptr<WindowFrontEnd> open_window(const WindowOptions& options, std::string& error);

} // namespace pc
