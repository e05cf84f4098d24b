#include "pc/front_ends/window_module.h"

#include "pc/core/printable.h"
#include "pc/core/stop.h"
#include "pc/front_ends/module_loader.h"
#include "pc/front_ends/window/window_module_abi.h"

namespace pc {

namespace {

const ModuleKind window_module{"window",          "libkorvel-window.so",  "KORVEL_WINDOW_MODULE",
                               window_module_abi, window_module_abi_name, window_module_entry};

} // namespace

std::unique_ptr<WindowFrontEnd> open_window(const WindowOptions& options, std::string& error,
                                            bool& no_display) {
    auto entry = reinterpret_cast<WindowModuleEntry>(module_entry(window_module, error));
    no_display = false;
    if (!entry) return nullptr;
    // The module opens a window wherever the environment names a display,
    // so a window it cannot open is a display there is not.
    auto window = std::unique_ptr<WindowFrontEnd>(entry(window_module_abi, &options, &error));
    no_display = !window;
    // It may quote the environment's DISPLAY.
    if (!window) error = printable(error, shown_value_length);
    return window;
}

} // namespace pc

// SDL starts D-Bus with its video, and D-Bus keeps its memory until the
// process ends, on purpose; the X library keeps a few dozen bytes for a
// window's title as long. Neither has a frame of ours in its stack, yet the
// leak checker would report them at the exit of every program that opened a
// window (or only tried to), and fail it: so it is told. The checker is the
// program's choice, not the library's: a program built with it against a
// library built without it gets these all the same. Without the checker the
// two functions are never called. Weak, so that a program's own take their
// place; visible whatever the machine's visibility, since the checker's
// run-time library looks them up by name.
extern "C" [[gnu::weak, gnu::visibility("default")]] const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n";
}
extern "C" [[gnu::weak, gnu::visibility("default")]] const char* __lsan_default_options() {
    return "print_suppressions=0";
}
