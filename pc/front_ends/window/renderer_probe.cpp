#include "pc/front_ends/window/renderer_probe.h"

#include <SDL.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pc/front_ends/window/video_start.h"

#if defined(KORVEL_WINDOW_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#define KORVEL_ASK_X_SERVER 1
#endif

namespace pc {

namespace {

bool is_software_gl(const char* renderer) {
    for (const char* name :
         {"llvmpipe", "softpipe", "lavapipe", "Software Rasterizer", "swrast", "SWR"})
        if (std::strstr(renderer, name)) return true;
    return false;
}

// Whether the host has a renderer that really runs on a GPU. SDL's OpenGL
// renderer on a software OpenGL (a virtual X server, a machine without a
// GPU driver) costs a whole core for what the CPU path does in a few per cent.
bool renderer_is_accelerated() {
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    if (!probe) return false;
    bool accelerated = false;
    SDL_Renderer* r =
        SDL_CreateRenderer(probe, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    SDL_RendererInfo info{};
    if (r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) &&
        !(info.flags & SDL_RENDERER_SOFTWARE)) {
        if (std::strncmp(info.name, "opengl", 6) == 0) {
            // The renderer's context is current now.
            using GetString = const unsigned char* (*)(unsigned);
            auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            const unsigned gl_renderer = 0x1F01;
            const char* name = get ? reinterpret_cast<const char*>(get(gl_renderer)) : nullptr;
            accelerated = name && !is_software_gl(name);
        } else {
            accelerated = true;
        }
    }
    if (r) SDL_DestroyRenderer(r);
    SDL_DestroyWindow(probe);
    return accelerated;
}

} // namespace

// The probe runs in a child process of its own: an OpenGL driver, once
// loaded, keeps its threads and its memory for the life of the process (a
// software one a thread per core), and a broken one may crash or hang; none
// of that is to reach the machine. It runs beside the program, which draws
// on the CPU meanwhile, and answers with one byte on a pipe. It is made before
// SDL is set up here (a child must not share the display connection) and
// waits for a byte on `go`, which the program sends once its first frame is
// on the screen: the probe then takes no time from the start, and the
// program holds its own connection (an X server that resets when its last
// client leaves would drop a connection made just as the probe's went). A
// program that ends sooner closes `go` unsent, and the probe goes too.
int start_renderer_probe(int& go, int not_its_own) {
    go = -1;
    int ready[2], answer[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return -1;
    if (pipe2(answer, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return -1;
    }
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        // The probe is not the program's child but its child's, which ends
        // at once: the probe's accounts (a software OpenGL's threads) stay
        // out of the program's, and nothing needs reaping.
        if (fork() != 0) _exit(0);
        if (not_its_own >= 0) ::close(not_its_own);
        ::close(ready[1]);
        ::close(answer[0]);
        char byte = 0;
        ssize_t got;
        while ((got = read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
        }
        if (got != 1) _exit(1);
        // A driver that hangs ends here.
        alarm(unsigned(probe_patience.count()));
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        just_go_when_the_display_is_lost();
        const char yes = start_video().empty() && renderer_is_accelerated() ? '1' : '0';
        if (write(answer[1], &yes, 1) != 1) _exit(1);
        _exit(0);
    }
    ::close(ready[0]);
    ::close(answer[1]);
    if (child < 0) {
        ::close(ready[1]);
        ::close(answer[0]);
        return -1;
    }
    waitpid(child, nullptr, 0);
    go = ready[1];
    return answer[0];
}

DisplayOffer::DisplayOffer() {
#if defined(KORVEL_ASK_X_SERVER)
    // Only where SDL is to take the X server DISPLAY names.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (probe_whatever_the_display_offers || !environment_has("DISPLAY") ||
        (driver && *driver && std::strcmp(driver, "x11") != 0))
        return;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    display_ = display;
    descriptor_ = ConnectionNumber(display);
    int opcode = 0, event = 0, error = 0;
    no_gpu_ = !XQueryExtension(display, "DRI3", &opcode, &event, &error) &&
              !XQueryExtension(display, "DRI2", &opcode, &event, &error);
#endif
}

DisplayOffer::~DisplayOffer() {
#if defined(KORVEL_ASK_X_SERVER)
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
#endif
}

} // namespace pc
