// A program with names of its own that korvel has too: its own line(),
// shutdown() and screen_width stand beside korvel's, and each call says
// which it means.
#define KORVEL_NO_GLOBAL_NAMES
#include <korvel/korvel.h>

#include <cstdint>
#include <cstdio>

int32_t screen_width = 40; // the program's own: columns of its report
int32_t lines_drawn = 0;

// The same signature as korvel's line(): with korvel's names at global
// scope this was a second definition of the same symbol.
void line(int32_t, int32_t, int32_t, int32_t, uint32_t) {
    ++lines_drawn;
}

void shutdown() {
    std::printf("%.*s\n", int(screen_width), "own shutdown after own lines and korvel's");
}

int main() {
    korvel::keyboard_init();
    korvel::init_modex(1);
    line(0, 0, 1, 1, 15);
    korvel::gfx.line(0, 0, korvel::screen_width - 1, korvel::screen_height - 1, 15);
    korvel::gfx.show_page(0);
    while (!korvel::key_down[0x01]) korvel::gfx.wait_retrace();
    korvel::shutdown();
    shutdown();
    return lines_drawn == 1 && screen_width == 40 ? 0 : 1;
}
