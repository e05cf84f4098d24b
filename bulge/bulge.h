// The bulge program's state and its three drawing steps. The program is one
// file; this header lets the tests build it a second time and watch it run.
#pragma once
#include <climits>
#include <cstdint>

#include <korvel/bitmap.h>

// "bulge_wp.NNN": the digits are rewritten while counting and when choosing.
extern char wallpaper_name[13];
// The folder the wallpapers are looked for in, ending in '/', or empty for the
// current directory: as long as any path the host takes, so that an installed
// bulge runs however deep it is installed.
extern char wallpaper_folder[PATH_MAX];
// The picture tiled over the whole screen: the source of every lens pixel and
// of every wipe.
extern korvel::Bitmap* wallpaper;
// The lens of the current frame, and the square of wallpaper that wipes the
// previous one; both 140 x 140.
extern korvel::Bitmap* lens_bitmap;
extern korvel::Bitmap* save_bitmap;
// Top-left corner of the lens square on screen, before and after this
// frame's move, and the speed in pixels per frame.
extern int32_t lens_x, lens_y;
extern int32_t lens_prev_x, lens_prev_y;
extern int8_t lens_dx, lens_dy;

// The wallpapers are those of the current directory, as they always were;
// when it has none, those beside the program, so that an installed bulge
// started from anywhere finds the ones installed with it.
void choose_wallpaper_folder(const char* program_path);
// Chooses one of the wallpapers in wallpaper_folder at random, tiles it over `wallpaper`, sets its
// palette and puts it on pages 0 and 1; page 1 is left as the draw page.
void select_wallpaper();
// Draws the lens at (lens_x, lens_y) on the draw page.
void render_lens();
// Puts the wallpaper back at (lens_prev_x, lens_prev_y) on the draw page.
void restore_background();
