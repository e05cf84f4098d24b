// Choosing the display front end from the settings.
#pragma once
#include <memory>

#include "pc/front_end.h"
#include "pc/settings.h"

namespace pc {

struct Display {
    std::unique_ptr<FrontEnd> front_end;
    bool real_time = false; // the default pacing for this display
    // Whether the front end takes host events and so is polled at every bus
    // access; a front end without a window is never polled.
    bool takes_host_events = true;
};

// Opens the front end the settings ask for. A window that was asked for and
// cannot be opened is an error (status 2); with no choice made the machine
// falls back to headless and says so on stderr.
Display open_display(const Settings& s);

} // namespace pc
