// The smallest program on korvel: a mode, a line, a key, the way out.
#include <korvel/korvel.h>

int main() {
    keyboard_init();
    init_modex(1);
    gfx.clear_page(1);
    gfx.line(0, 0, screen_width - 1, screen_height - 1, 15);
    gfx.show_page(0);
    while (!key_down[0x01]) gfx.wait_retrace();
    shutdown();
}
