/*
 * Formats the error line for an unusable setting and ends the process with it.
 */
#include "pc/core/stop.h"

#include <cstdio>
#include <cstdlib>

namespace pc {

std::string setting_error_text(std::string_view line) {
    return "korvel: " + std::string(line);
}

void stop_with_setting_error(std::string_view line) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", setting_error_text(line).c_str());
    std::fflush(stderr);
    // Runs exit handlers, but does not unwind the callers' local objects.
    std::exit(setting_error_status);
}

} // namespace pc
