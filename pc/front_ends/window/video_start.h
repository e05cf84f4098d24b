// Starting SDL's video on the display the environment names, and what
// becomes of the run when that display's connection is lost.
#pragma once
#include <string>

struct SDL_Window;

namespace pc {

class HostPort;

// Whether the environment variable is set to something.
bool environment_has(const char* variable);

// Starts SDL's video on a display the environment names: X11 (DISPLAY) or
// Wayland (WAYLAND_DISPLAY), or whatever driver SDL_VIDEODRIVER asks for.
// SDL would otherwise fall back to a driver that draws into memory and
// report success without a display. Empty when started, else why not.
std::string start_video();
// The same, a few times over on X11: the server may drop a connection as it
// resets (when its last client left just before).
std::string start_video_retrying();

// The descriptor the window's events arrive on, where the display has one
// to wait on (X11); -1 otherwise.
int display_connection(SDL_Window* window);

// Gives the window its title, in UTF-8 whatever the program's locale. On
// X11 SDL sets the title a desktop shows (_NET_WM_NAME) only when the
// C library can convert it from the locale, which for a program that never
// called setlocale is "C": a title with "—" or "½×" in it would leave the
// one before standing there, while the older WM_NAME changed.
void set_window_title(SDL_Window* window, const std::string& title);

// Losing the X connection ends the run: through the host port of the
// machine the window is attached to (HostPort::display_lost), or, before
// there is one, with the same line and status.
void end_the_run_when_the_display_is_lost();
void display_lost_goes_to(HostPort* host);
// A process of the window's own that is not the run (the renderer probe)
// just goes.
void just_go_when_the_display_is_lost();

} // namespace pc
