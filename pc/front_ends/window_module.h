// The window front end, loaded when a window is wanted: SDL and the display
// libraries are mapped only then, so that a run without a window carries
// none of them. Where the module (libkorvel-window.so) is looked for:
// module_places.h.
#pragma once
#include <memory>
#include <string>

#include "pc/front_ends/window/window.h"

namespace pc {

// A window front end, or null with why not in `error`: either no module of
// this build could be found and loaded (`no_display` false; `error` names
// the files tried, or the one that did not fit and why), or the module found
// no display to open a window on (`no_display` true). The reason is made
// printable (pc/core/printable.h), each path and message in it bounded.
std::unique_ptr<WindowFrontEnd> open_window(const WindowOptions& options, std::string& error,
                                            bool& no_display);

} // namespace pc
