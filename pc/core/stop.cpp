#include "pc/core/stop.h"

#include <cstdio>
#include <cstdlib>

namespace pc {

void stop_with_setting_error(std::string_view line) {
    std::fflush(stdout);
    std::fprintf(stderr, "korvel: %.*s\n", int(line.size()), line.data());
    std::fflush(stderr);
    std::exit(setting_error_status);
}

} // namespace pc
