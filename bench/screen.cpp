#include "bench/screen.h"

#include <cstdlib>

#include <korvel/korvel.h>

namespace bench {

namespace {
bool mode_set = false;
} // namespace

void configure_machine() {
    // The programs the benchmarks start get their settings explicitly; these
    // are for the machine inside this process.
    setenv("KORVEL_DISPLAY", "headless", 1);
    setenv("KORVEL_TIME", "virtual", 1);
    unsetenv("KORVEL_CAPTURE");
    unsetenv("KORVEL_FRAMES");
    unsetenv("KORVEL_INPUT");
}

void use_mode1() {
    if (!mode_set) init_modex(1);
    mode_set = true;
    gfx.set_draw_page(1);
}

void restore_text_mode() {
    if (mode_set) set_text_mode();
    mode_set = false;
}

} // namespace bench
