// The two symbols the window module shows: the machine's side reads its
// build and calls its entry once it has loaded the module
// (front_ends/window_module.cpp).
#include <memory>
#include <string>

#include "pc/front_ends/window/window.h"
#include "pc/front_ends/window/window_module_abi.h"

extern "C" [[gnu::visibility("default")]] const char* const korvel_window_abi =
    pc::window_module_abi;

extern "C" [[gnu::visibility("default")]] pc::WindowFrontEnd*
korvel_window_open(const char* abi, const pc::WindowOptions* options, std::string* error) {
    // A module of another build would see other layouts of everything.
    if (std::string(abi) != pc::window_module_abi) {
        *error = std::string("the window module is of another build (") + pc::window_module_abi +
                 ", not " + abi + ")";
        return nullptr;
    }
    return pc::Window::open(*options, *error).release();
}
