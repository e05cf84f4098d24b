/*
 * Puts the library's public globals back to their starting values, then calls the reset function
 * of each part for the state kept out of sight there. A public global added to the library needs a
 * line here too, or its value carries over into the next program.
 */
#include "lib/fresh_state.h"

#include <cstring>

#include <korvel/error.h>
#include <korvel/gfx.h>
#include <korvel/keyboard.h>
#include <korvel/memory.h>
#include <korvel/modex.h>
#include <korvel/mouse.h>
#include <korvel/points.h>
#include <korvel/trig.h>

namespace korvel::fresh {

namespace {

// The public state, back to what its definitions start it with.
void reset_public_state() {
    // Cleared without being called, so a later shutdown does not run the previous program's hooks.
    keyboard_exit_hook = nullptr;
    mouse_exit_hook = nullptr;

    screen_width = screen_height = row_bytes = center_x = center_y = page_dwords = 0;
    std::memset(row_offset, 0, sizeof row_offset);
    std::memset(page_offset, 0, sizeof page_offset);
    std::memset(current_palette, 0, sizeof current_palette);
    draw_page = 0;
    draw_base = 0;
    vram_selector = 0;

    std::memset(key_down, 0, sizeof key_down);
    last_key = 0;
    key_prefix = 0;
    old_keyboard_vector = {};
    keyboard_chain = 0;

    old_mouse_handler = {0, 0, 0};
    mouse_callback = {};
    mouse_callback_regs = {};

    // The list and the tables are dropped here without mem_free.
    mem_list = nullptr;
    sin_table = nullptr;
    cos_table = nullptr;
    trig_steps = 0;
    focal_length = 256;
}

} // namespace

void reset_library() {
    reset_public_state();
    reset_gfx();
    reset_keyboard();
    reset_memory();
    reset_mouse();
    reset_trig();
}

} // namespace korvel::fresh
