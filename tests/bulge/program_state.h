// The bulge program's own globals as it starts with them, taken before any
// test runs it (they are constants until the program runs), and put back
// before each run: the program assumes it runs once a process, and the
// tests run it again and again in one.
#pragma once
#include <climits>
#include <cstring>

#include "bulge/bulge.h"

namespace bulge_test {

struct ProgramState {
    char wallpaper_name[sizeof ::wallpaper_name];
    char wallpaper_folder[sizeof ::wallpaper_folder];
    korvel::Bitmap *wallpaper, *lens_bitmap, *save_bitmap;
    int32_t lens_x, lens_y, lens_prev_x, lens_prev_y;
    int8_t lens_dx, lens_dy;
};

inline ProgramState program_state() {
    ProgramState s;
    std::memcpy(s.wallpaper_name, ::wallpaper_name, sizeof s.wallpaper_name);
    std::memcpy(s.wallpaper_folder, ::wallpaper_folder, sizeof s.wallpaper_folder);
    s.wallpaper = ::wallpaper;
    s.lens_bitmap = ::lens_bitmap;
    s.save_bitmap = ::save_bitmap;
    s.lens_x = ::lens_x;
    s.lens_y = ::lens_y;
    s.lens_prev_x = ::lens_prev_x;
    s.lens_prev_y = ::lens_prev_y;
    s.lens_dx = ::lens_dx;
    s.lens_dy = ::lens_dy;
    return s;
}

inline const ProgramState state_at_start = program_state();

// The program's globals as a fresh process has them.
inline void fresh_program() {
    const ProgramState& s = state_at_start;
    std::memcpy(::wallpaper_name, s.wallpaper_name, sizeof s.wallpaper_name);
    std::memcpy(::wallpaper_folder, s.wallpaper_folder, sizeof s.wallpaper_folder);
    ::wallpaper = s.wallpaper;
    ::lens_bitmap = s.lens_bitmap;
    ::save_bitmap = s.save_bitmap;
    ::lens_x = s.lens_x;
    ::lens_y = s.lens_y;
    ::lens_prev_x = s.lens_prev_x;
    ::lens_prev_y = s.lens_prev_y;
    ::lens_dx = s.lens_dx;
    ::lens_dy = s.lens_dy;
}

} // namespace bulge_test
