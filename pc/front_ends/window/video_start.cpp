#include "pc/front_ends/window/video_start.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <utility>

#include "pc/machine/host_port.h"

namespace pc {

bool environment_has(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
}

std::string start_video() {
    if (environment_has("SDL_VIDEODRIVER"))
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? std::string() : SDL_GetError();
    std::string why;
    for (auto [variable, driver] : {std::pair{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}}) {
        if (!environment_has(variable)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GetNumVideoDisplays() > 0) return {};
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        why += (why.empty() ? "" : "; ") + std::string(variable) + "=" + std::getenv(variable) +
               ": " + (error.empty() ? "no screen" : error);
    }
    return why.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : why;
}

std::string start_video_retrying() {
    std::string why;
    for (int attempt = 0; attempt < 10; ++attempt) {
        why = start_video();
        if (why.empty() || !environment_has("DISPLAY")) return why;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return why;
}

int display_connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

void set_window_title(SDL_Window* window, const std::string& title) {
    SDL_SetWindowTitle(window, title.c_str());
#if defined(KORVEL_WINDOW_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* display = info.info.x11.display;
    XChangeProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    XFlush(display);
#endif
}

#if defined(KORVEL_WINDOW_X11) && defined(SDL_VIDEO_DRIVER_X11)
// Losing the X connection (the server gone, the window's client killed) is
// fatal to the X library, which calls its error handler and then exit(): and
// on exit SDL's teardown would wait on the dead connection for ever, at a
// whole core. The machine ends the run itself instead, with one line and
// its own status, through its exit sequence alone (the writers finish their
// files; no other exit handler runs). The program cannot leave its own way:
// it would have to go on without its display, inside a library call that
// must not return.
namespace {

HostPort* display_host = nullptr;

int on_display_lost(::Display* display) {
    const char* name = display ? DisplayString(display) : nullptr;
    const std::string line = std::string("the connection to the display ") +
                             (name && *name ? name : "") + " was lost; the run ends here";
    if (display_host) display_host->display_lost(line);
    // No machine yet, so no writers to finish.
    std::fprintf(stderr, "korvel: %s\n", line.c_str());
    _exit(display_lost_status);
}

} // namespace

void end_the_run_when_the_display_is_lost() {
    XSetIOErrorHandler(on_display_lost);
}

void display_lost_goes_to(HostPort* host) {
    display_host = host;
}

void just_go_when_the_display_is_lost() {
    XSetIOErrorHandler([](::Display*) -> int { _exit(1); });
}
#else
void end_the_run_when_the_display_is_lost() {}
void display_lost_goes_to(HostPort*) {}
void just_go_when_the_display_is_lost() {}
#endif

} // namespace pc
