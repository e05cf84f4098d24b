#include <korvel/error.h>

#include <cstdio>
#include <cstdlib>

#include <korvel/gfx.h>
#include <korvel/memory.h>
#include <korvel/mouse.h>
#include <korvel/trig.h>

namespace korvel {

ExitHook keyboard_exit_hook = nullptr;
ExitHook mouse_exit_hook = nullptr;

namespace {

// Each hook is taken off before it runs, so a second exit sequence in the same
// process (a fatal error after shutdown) removes nothing twice and never asks
// a mouse that is gone to change its speed.
void exit_sequence() {
    if (ExitHook keyboard = keyboard_exit_hook) {
        keyboard_exit_hook = nullptr;
        keyboard();
    }
    if (ExitHook mouse_hook = mouse_exit_hook) {
        mouse_exit_hook = nullptr;
        mouse.set_speed(50, 50);
        mouse_hook();
    }
    mem_free_all();
    // The tables were tracked blocks and are gone now; forgetting them makes a
    // rotation after shutdown stop with the trig message instead of reading
    // freed memory.
    sin_table = nullptr;
    cos_table = nullptr;
    set_text_mode();
}

} // namespace

void shutdown() {
    exit_sequence();
}

void fatal_error(const char* message) {
    exit_sequence();
    std::fputs("\nROZARODID run-time error:\n", stdout);
    std::fputs(message, stdout);
    std::fputs("\n", stdout);
    std::exit(1);
}

} // namespace korvel
