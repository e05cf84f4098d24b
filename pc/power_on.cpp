// Powering on: the process-wide machine, built on the program's first touch
// from the settings in the environment, with the display front end they
// choose. It sits above the front ends, which sit above the machine.
#include "pc/core/settings.h"
#include "pc/front_ends/display.h"
#include "pc/machine/machine.h"

namespace pc {

Machine& Machine::power_on() {
    Settings settings = settings_from_environment();
    Display display = open_display(settings);
    return create(std::move(settings), std::move(display));
}

} // namespace pc
