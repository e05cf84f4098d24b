// Choosing the display front end from the settings.
#pragma once
#include <memory>

#include "pc/core/settings.h"
#include "pc/machine/front_end.h"

namespace pc {

// Opens the front end the settings ask for. A window that was asked for and
// cannot be opened is an error (status 2); with no choice made the machine
// falls back to headless and says so on stderr.
Display open_display(const Settings& s);

} // namespace pc
