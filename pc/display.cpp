#include "pc/display.h"

#include <cstdio>
#include <cstdlib>

#include "pc/capture.h"

namespace pc {

namespace {
// The front end without a window: frames go nowhere unless they are captured.
class Headless final : public FrontEnd {};
} // namespace

Display open_display(const Settings& s) {
    if (s.display == DisplayKind::window) {
        std::fprintf(stderr, "korvel: KORVEL_DISPLAY=window, but this build has no window "
                             "front end; use KORVEL_DISPLAY=headless\n");
        std::exit(2);
    }
    Display d;
    d.front_end = with_capture(std::make_unique<Headless>(), s);
    d.real_time = false;
    d.takes_host_events = false;
    return d;
}

} // namespace pc
