#include "pc/front_ends/display.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/core/stop.h"
#include "pc/front_ends/capture.h"
#include "pc/front_ends/window_module.h"

namespace pc {

namespace {
// The front end without a window: frames go nowhere unless they are captured.
class Headless final : public FrontEnd {};

WindowOptions window_options(const Settings& s) {
    WindowOptions o;
    o.title = program_invocation_short_name;
    o.scale = s.scale;
    o.fullscreen = s.fullscreen;
    return o;
}
} // namespace

Display open_display(const Settings& s) {
    Display d;
    if (s.display != DisplayKind::headless) {
        const bool asked = s.display == DisplayKind::window;
        std::string why;
        if (auto window = open_window(window_options(s), why)) {
            d.front_end = with_capture(std::move(window), s);
            d.real_time = true;
            return d;
        }
        if (asked) {
            stop_with_setting_error("KORVEL_DISPLAY=window, but no window can be opened: " + why);
        }
        std::fprintf(stderr, "korvel: no display to open a window on (%s); running headless\n",
                     why.c_str());
    }
    d.front_end = with_capture(std::make_unique<Headless>(), s);
    d.real_time = false;
    d.takes_host_events = false;
    return d;
}

} // namespace pc
