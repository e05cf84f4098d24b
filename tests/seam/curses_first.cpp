// A program that includes <curses.h> first: its hline() and vline() macros
// must not break korvel's declarations, and korvel's routines stay callable
// under those names in parentheses.
#include <curses.h>

#include <korvel/korvel.h>

void draw_frame() {
    (korvel::hline)(0, 319, 0, 15);
    (korvel::vline)(0, 0, 239, 15);
    (korvel::gfx.hline)(0, 319, 239, 15);
}
