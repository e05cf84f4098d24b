#include "pc/front_ends/window_module.h"

#include <cstring>
#include <dlfcn.h>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "pc/core/printable.h"
#include "pc/core/stop.h"
#include "pc/front_ends/window/window_module_abi.h"
#include "pc/front_ends/window_module_places.h"

namespace pc {

namespace {

// A path or a loader's message, as a report shows text from outside: it may
// hold anything a file name can.
std::string shown(std::string_view text) {
    return printable(text, shown_value_length);
}

std::string listed(const std::vector<std::string>& files) {
    std::string list;
    for (const std::string& f : files) list += (list.empty() ? "" : ", ") + shown(f);
    return list;
}

// The entry of the first module of this build that loads; loaded once, and
// kept for the life of the process (SDL's exit handler lives in it). A
// module that is there but cannot be loaded, or is of another build, is
// passed over for the next, and said if none fits.
WindowModuleEntry load_module(std::string& error) {
    static WindowModuleEntry entry = nullptr;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        const WindowModulePlaces places = window_module_places();
        std::string why;
        for (const std::string& path : places.files) {
            if (access(path.c_str(), F_OK) != 0) continue;
            void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                // The loader names the file itself when the file is at fault,
                // not when a library it needs is missing.
                const std::string loader = dlerror();
                if (why.empty())
                    why = "the window module " +
                          (loader.rfind(path, 0) == 0
                               ? shown(loader)
                               : shown(path) + " cannot be loaded (" + shown(loader) + ")");
                continue;
            }
            const auto* abi =
                static_cast<const char* const*>(dlsym(module, window_module_abi_name));
            if (abi && std::strcmp(*abi, window_module_abi) == 0)
                entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, window_module_entry));
            if (entry) break;
            if (why.empty())
                why = "the window module " + shown(path) +
                      (abi ? " is of another build (" + shown(*abi) + ", not " + window_module_abi +
                                 ")"
                           : std::string(" is of no build of korvel's"));
            dlclose(module);
        }
        if (!entry && why.empty())
            why = places.named
                      ? quoted_setting("KORVEL_WINDOW_MODULE", places.files[0]) + ": no such file"
                      : "no window module at " + listed(places.files) +
                            "; KORVEL_WINDOW_MODULE names another file";
        if (!entry) failure = why;
    }
    if (!entry) error = failure;
    return entry;
}

} // namespace

std::unique_ptr<WindowFrontEnd> open_window(const WindowOptions& options, std::string& error,
                                            bool& no_display) {
    WindowModuleEntry entry = load_module(error);
    no_display = false;
    if (!entry) return nullptr;
    // The module opens a window wherever the environment names a display,
    // so a window it cannot open is a display there is not.
    auto window = std::unique_ptr<WindowFrontEnd>(entry(window_module_abi, &options, &error));
    no_display = !window;
    // It may quote the environment's DISPLAY.
    if (!window) error = shown(error);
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
