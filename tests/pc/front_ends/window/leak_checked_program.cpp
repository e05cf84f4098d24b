// A program of someone else's, built as its author builds it while hunting
// their own bugs: with the address and leak checker on, against a library
// built without them. It opens the window, shows a few frames and leaves the
// right way, so anything the checker says at its exit is not its own.
#define KORVEL_NO_GLOBAL_NAMES
#include <korvel/korvel.h>

int main() {
    korvel::keyboard_init();
    korvel::init_modex(1);
    for (int32_t page = 1; page <= 4; ++page) {
        korvel::gfx.set_draw_page(page);
        korvel::gfx.clear_page(uint32_t(page));
        korvel::gfx.show_page(page);
    }
    korvel::shutdown();
}
