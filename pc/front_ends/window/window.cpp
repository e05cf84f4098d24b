#include "pc/front_ends/window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "pc/devices/vga/dac_colour.h"
#include "pc/firmware/mouse_driver.h"
#include "pc/front_ends/common/real_time_wait.h"
#include "pc/front_ends/window/sdl_keymap.h"
#include "pc/front_ends/window/x11_picture.h"

namespace pc {

namespace {

using namespace std::chrono_literals;

// Host events are taken at bus accesses no more often than this; a program
// waiting for the retrace takes them as they come.
constexpr auto pump_interval = 4ms;
// A renderer probe that has not answered by then is taken for a no.
constexpr auto probe_patience = 5s;
bool is_software_gl(const char* renderer) {
    for (const char* name :
         {"llvmpipe", "softpipe", "lavapipe", "Software Rasterizer", "swrast", "SWR"})
        if (std::strstr(renderer, name)) return true;
    return false;
}

void close_sdl() {
    SDL_Quit();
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
const WindowHost* display_host = nullptr;

int on_display_lost(::Display* display) {
    const char* name = display ? DisplayString(display) : nullptr;
    display_host->display_lost(std::string("the connection to the display ") +
                               (name && *name ? name : "") + " was lost; the run ends here");
    _exit(display_lost_status); // not reached: the host ends the run
}

void end_the_run_when_the_display_is_lost(const WindowHost& host) {
    display_host = &host;
    XSetIOErrorHandler(on_display_lost);
}

// The renderer probe has no run to end: it only goes.
void probe_ends_when_the_display_is_lost() {
    XSetIOErrorHandler([](::Display*) -> int { _exit(1); });
}
#else
void end_the_run_when_the_display_is_lost(const WindowHost&) {}
void probe_ends_when_the_display_is_lost() {}
#endif

bool named(const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
}

// Starts SDL's video on a display the environment names: X11 (DISPLAY) or
// Wayland (WAYLAND_DISPLAY), or whatever driver SDL_VIDEODRIVER asks for.
// SDL would otherwise fall back to a driver that draws into memory and
// report success without a display. Empty when started, else why not.
std::string start_video() {
    if (named("SDL_VIDEODRIVER"))
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? std::string() : SDL_GetError();
    std::string why;
    for (auto [variable, driver] : {std::pair{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}}) {
        if (!named(variable)) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GetNumVideoDisplays() > 0) return {};
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        why += (why.empty() ? "" : "; ") + std::string(variable) + "=" + std::getenv(variable) +
               ": " + (error.empty() ? "no screen" : error);
    }
    return why.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : why;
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

// The probe runs in a child process of its own: an OpenGL driver, once
// loaded, keeps its threads and its memory for the life of the process (a
// software one a thread per core), and a broken one may crash or hang; none
// of that is to reach the machine. It runs beside the program, which draws
// on the CPU meanwhile, and answers by its exit status. It is made before
// SDL is set up here (a child must not share the display connection) and
// waits for a byte on `go`, which the program sends once its first frame is
// on the screen: the probe then takes no time from the start, and the
// program holds its own connection (an X server that resets when its last
// client leaves would drop a connection made just as the probe's went). A
// program that ends sooner closes `go` unsent, and the probe goes too.
int start_renderer_probe(int& go) {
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
        ::close(ready[1]);
        ::close(answer[0]);
        char byte = 0;
        ssize_t got;
        while ((got = read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
        }
        if (got != 1) _exit(1);
        // A driver that hangs ends here.
        alarm(unsigned(std::chrono::duration_cast<std::chrono::seconds>(probe_patience).count()));
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        probe_ends_when_the_display_is_lost();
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

// The X server may drop a connection as it resets (when its last client
// left just before): that is worth a few more tries.
std::string start_video_retrying() {
    std::string why;
    for (int attempt = 0; attempt < 10; ++attempt) {
        why = start_video();
        if (why.empty() || !named("DISPLAY")) return why;
        std::this_thread::sleep_for(20ms);
    }
    return why;
}

// Where a window surface of 8 bits a channel keeps its channels; none for
// other formats, which the scaler cannot blend in place.
std::optional<ChannelOrder> channel_order(const SDL_PixelFormat& f) {
    if (f.BytesPerPixel != 4 || f.Rloss || f.Gloss || f.Bloss || f.Rshift % 8 || f.Gshift % 8 ||
        f.Bshift % 8)
        return std::nullopt;
    // Colours are opaque wherever the format has an alpha channel.
    return ChannelOrder{f.Rshift, f.Gshift, f.Bshift, f.Amask};
}

// The descriptor the window's events arrive on, where the display has one
// to wait on (X11); -1 otherwise.
int display_connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

uint8_t button_bit(uint8_t sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return MouseDriver::left_button;
    case SDL_BUTTON_RIGHT: return MouseDriver::right_button;
    case SDL_BUTTON_MIDDLE: return MouseDriver::middle_button;
    default: return 0;
    }
}

} // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& options, const WindowHost& host,
                                     std::string& error) {
    // The machine turns SIGINT and SIGTERM into Esc itself; the last window
    // closing is a request to leave, not the end of the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A compositor that keeps compositing the window presents it at the
    // monitor's refresh, without tearing.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!named("SDL_VIDEODRIVER") && !named("DISPLAY") && !named("WAYLAND_DISPLAY")) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    WindowOptions chosen = options;
    int go = -1;
    int probe = -1;
    if (chosen.path == WindowOptions::Path::automatic) {
        probe = start_renderer_probe(go);
        chosen.path = WindowOptions::Path::surface;
    }
    // Without this SDL would probe OpenGL itself each time the window's
    // surface is made anew, at every resize.
    if (chosen.path == WindowOptions::Path::surface)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    error = start_video_retrying();
    if (!error.empty()) {
        if (go >= 0) ::close(go);
        if (probe >= 0) ::close(probe);
        return nullptr;
    }
    end_the_run_when_the_display_is_lost(host);
    // Keys are keys here, not text: no input method is to step in.
    SDL_StopTextInput();
    std::atexit(close_sdl);
    catch_leave_signals();
    auto window = std::unique_ptr<Window>(new Window(chosen, host));
    window->probe_ = probe;
    window->probe_go_ = go;
    return window;
}

Window::Window(const WindowOptions& options, const WindowHost& host)
    : options_(options), host_(host), taps_([this](Key k, bool down) {
          // Nothing is delivered before there is a machine to deliver it to.
          if (machine_) host_.key(*machine_, k, down);
      }),
      chord_({[this](Key k, bool down) { taps_.key(k, down, host_now()); },
              [this] { toggle_fullscreen(); }, [this](Key k) { return take_chord(k); }}),
      leave_({[this](Machine& m) { return host_.key_is_down(m, Key::escape); },
              [this](Machine& m, bool down) { host_.key(m, Key::escape, down); }}) {}

Window::~Window() {
    x11_.reset();
    if (probe_go_ >= 0) ::close(probe_go_);
    if (probe_ >= 0) ::close(probe_);
    if (staging_) SDL_FreeSurface(staging_);
    if (stage_) SDL_DestroyTexture(stage_);
    if (source_) SDL_DestroyTexture(source_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void Window::graphics_mode_started(Machine& m) {
    machine_ = &m;
    graphics_ = true;
}

void Window::text_mode_set(Machine& m) {
    machine_ = &m;
    graphics_ = false;
    close(m);
}

bool Window::wants_frame(uint32_t) const {
    if (!graphics_) return false;
    // Nothing is composed for a window nobody can see.
    return !window_ || !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

bool Window::create(const Frame& first) {
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    Size size = default_window_size(first.height, options_.scale, {usable.w, usable.h});
    const bool use_renderer = options_.path == WindowOptions::Path::renderer;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.w, size.h, flags);
    if (!window_) return false;
    if (use_renderer) {
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    connection_ = display_connection(window_);
    if (!use_renderer && !renderer_) x11_ = X11Picture::for_window(window_);
    SDL_SetWindowMinimumSize(window_, 64, 48);
    SDL_ShowWindow(window_);
    // The program draws its own pointer, if it wants one.
    SDL_ShowCursor(SDL_DISABLE);
    motion_.forget();
    buttons_.focus_gained(host_now());
    shown_.lose();
    return true;
}

void Window::close(Machine& m) {
    if (!window_) return;
    // Keys and buttons held as the window goes would stay down for good.
    chord_.release_all();
    taps_.flush();
    tell_buttons(m, buttons_.reset());
    pending_motion_.reset();
    if (staging_) SDL_FreeSurface(staging_);
    if (stage_) SDL_DestroyTexture(stage_);
    if (source_) SDL_DestroyTexture(source_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    staging_ = nullptr;
    stage_ = source_ = nullptr;
    renderer_ = nullptr;
    x11_.reset();
    window_ = nullptr;
    connection_ = -1;
    stage_w_ = stage_h_ = 0;
    shown_.forget();
    // What the window had still queued belongs to it.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void Window::take_probe_answer() {
    char answer = 0;
    const ssize_t got = read(probe_, &answer, 1);
    // Past its time no answer is a no.
    if (got < 0 && errno == EAGAIN && host_now() - opened_ < probe_patience) return;
    ::close(probe_);
    probe_ = -1;
    const bool accelerated = got == 1 && answer == '1';
    if (!accelerated) return;
    // The GPU draws from now on; the window surface goes.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, nullptr);
    options_.path = WindowOptions::Path::renderer;
    if (window_ && !renderer_) {
        x11_.reset();
        renderer_ =
            SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) {
            options_.path = WindowOptions::Path::surface;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
        if (staging_) SDL_FreeSurface(staging_);
        staging_ = nullptr;
        shown_.lose();
    }
}

void Window::present(Machine& m, const Frame& frame) {
    machine_ = &m;
    if (probe_ >= 0) take_probe_answer();
    if (!graphics_) return;
    if (failure_) return;
    if (!window_ && !create(frame)) {
        failure_ = std::string("cannot open the window: ") + SDL_GetError();
        return;
    }
    // A frame like the one on show is left standing.
    if (!shown_.needs_drawing(frame)) return;
    events_may_wait_unseen_ = true;

    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    motion_.set_picture(letterbox(w, h), frame.width, frame.height);
    bool drawn = renderer_ && draw_renderer(frame);
    if (!renderer_) drawn = draw_surface(frame);
    if (!drawn) {
        shown_.forget();
        return;
    }
    // The scaler, which drew unless the renderer did, knows the rows that
    // changed.
    if (renderer_)
        shown_.shown(frame);
    else
        shown_.shown(frame, [this](uint32_t r) { return scaler_.row_differed(r); });
    ++frames_shown_;
    if (probe_go_ >= 0) {
        // The first frame is up: the probe may start.
        const char go = 1;
        if (write(probe_go_, &go, 1) != 1) {
        }
        ::close(probe_go_);
        probe_go_ = -1;
    }
}

void Window::present_same(Machine& m, const Frame& frame) {
    // The picture on show stands, unless it was lost.
    if (!window_ || shown_.must_draw_whole()) present(m, frame);
    machine_ = &m;
}

void Window::tell_buttons(Machine& m, std::optional<uint8_t> buttons) {
    if (buttons) host_.mouse_buttons(m, *buttons);
}

void Window::stop_if_failed(Machine& m) {
    if (!failure_) return;
    // The program is stopped in the middle of its run: what it would have
    // put back is not its fault.
    host_.stop(m, *failure_);
}

void Window::give_up_renderer(const char* why) {
    std::fprintf(stderr, "korvel: the window's renderer %s (%s); drawing on the CPU instead\n", why,
                 SDL_GetError());
    std::fflush(stderr);
    if (stage_) SDL_DestroyTexture(stage_);
    if (source_) SDL_DestroyTexture(source_);
    SDL_DestroyRenderer(renderer_);
    stage_ = source_ = nullptr;
    renderer_ = nullptr;
    stage_w_ = stage_h_ = 0;
    options_.path = WindowOptions::Path::surface;
    // The window's surface is then the host's own, not one of SDL's OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    shown_.lose();
}

bool Window::draw_x11(const Frame& frame) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (x11_->resize(w, h)) shown_.lose();
    const bool whole = shown_.must_draw_whole();
    Rect picture = letterbox(x11_->width(), x11_->height());
    const size_t pitch = x11_->pitch();
    uint32_t* pixels = x11_->pixels();
    if (whole) std::fill(pixels, pixels + pitch * size_t(x11_->height()), x11_->order().fixed_bits);
    Drawn drawn = scaler_.draw(frame, host_colours(frame.palette, x11_->order()),
                               pixels + size_t(picture.y) * pitch + size_t(picture.x), pitch,
                               uint32_t(picture.w), uint32_t(picture.h), shown_.on_show());
    if (whole) {
        x11_->send_all();
    } else if (!drawn.empty()) {
        x11_rects_.clear();
        for (const Drawn& d : scaler_.drawn_rects())
            x11_rects_.push_back({d.x0 + uint32_t(picture.x), d.y0 + uint32_t(picture.y),
                                  d.x1 + uint32_t(picture.x), d.y1 + uint32_t(picture.y)});
        x11_->send(x11_rects_);
    }
    return true;
}

bool Window::draw_surface(const Frame& frame) {
    if (x11_) return draw_x11(frame);
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (!screen) return false;
    // The CPU blends 8-bit channels packed in 32 bits; a window of another
    // format gets them through a converting copy.
    SDL_Surface* target = screen;
    std::optional<ChannelOrder> order = channel_order(*screen->format);
    if (!order) {
        if (!staging_ || staging_->w != screen->w || staging_->h != screen->h) {
            if (staging_) SDL_FreeSurface(staging_);
            staging_ = SDL_CreateRGBSurfaceWithFormat(0, screen->w, screen->h, 32,
                                                      SDL_PIXELFORMAT_XRGB8888);
            if (!staging_) return false;
            shown_.lose();
        }
        target = staging_;
        order = xrgb_order;
    }
    const bool whole = shown_.must_draw_whole();
    Rect picture = letterbox(target->w, target->h);
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    size_t pitch = size_t(target->pitch) / 4;
    uint32_t* pixels = static_cast<uint32_t*>(target->pixels);
    // Only the rows that changed are drawn and sent, unless the window's
    // content was lost or moved.
    Drawn drawn = scaler_.draw(frame, host_colours(frame.palette, *order),
                               pixels + size_t(picture.y) * pitch + size_t(picture.x), pitch,
                               uint32_t(picture.w), uint32_t(picture.h), shown_.on_show());
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (target != screen) SDL_BlitSurface(target, nullptr, screen, nullptr);
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (!drawn.empty()) {
        // What changed, as a few rectangles: their bounding box would have
        // the display server copy most of the picture for a few stars.
        update_rects_.clear();
        for (const Drawn& d : scaler_.drawn_rects())
            update_rects_.push_back(
                {picture.x + int(d.x0), picture.y + int(d.y0), int(d.x1 - d.x0), int(d.y1 - d.y0)});
        SDL_UpdateWindowSurfaceRects(window_, update_rects_.data(), int(update_rects_.size()));
    }
    return true;
}

bool Window::draw_renderer(const Frame& frame) {
    if (frame.width == 0 || frame.height == 0) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return true;
    }
    auto make_texture = [&](int access, uint32_t w, uint32_t h) -> SDL_Texture* {
        if (options_.refuse_textures) {
            SDL_SetError("out of video memory");
            return nullptr;
        }
        return SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, int(w), int(h));
    };
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    Rect picture = letterbox(out_w, out_h);

    int source_w = 0, source_h = 0;
    if (source_) SDL_QueryTexture(source_, nullptr, nullptr, &source_w, &source_h);
    if (!source_ || uint32_t(source_w) != frame.width || uint32_t(source_h) != frame.height) {
        if (source_) SDL_DestroyTexture(source_);
        source_ = make_texture(SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
        if (!source_) {
            give_up_renderer("cannot make a texture");
            return false;
        }
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        stage_w_ = stage_h_ = 0;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    uint32_t limit_w = info.max_texture_width > 0 ? uint32_t(info.max_texture_width) : 4096;
    uint32_t limit_h = info.max_texture_height > 0 ? uint32_t(info.max_texture_height) : 4096;
    uint32_t kx = std::max<uint32_t>(
        1, std::min(sharp_factor(frame.width, uint32_t(picture.w)), limit_w / frame.width));
    uint32_t ky = std::max<uint32_t>(
        1, std::min(sharp_factor(frame.height, uint32_t(picture.h)), limit_h / frame.height));
    if (!stage_ || stage_w_ != kx * frame.width || stage_h_ != ky * frame.height) {
        if (stage_) SDL_DestroyTexture(stage_);
        stage_w_ = kx * frame.width;
        stage_h_ = ky * frame.height;
        stage_ = make_texture(SDL_TEXTUREACCESS_TARGET, stage_w_, stage_h_);
        if (!stage_) {
            give_up_renderer("cannot make a texture");
            return false;
        }
        SDL_SetTextureScaleMode(stage_, SDL_ScaleModeLinear);
    }

    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(source_, nullptr, &locked, &pitch) != 0) {
        give_up_renderer("cannot fill its texture");
        return false;
    }
    // The pitch of a 32-bit texture is a whole number of pixels.
    frame_to_host(frame, host_colours(frame.palette, argb_order), static_cast<uint32_t*>(locked),
                  size_t(pitch) / sizeof(uint32_t));
    SDL_UnlockTexture(source_);

    // Whole factors with nearest neighbour, then linear to the final size.
    SDL_SetRenderTarget(renderer_, stage_);
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect to{picture.x, picture.y, picture.w, picture.h};
    SDL_RenderCopy(renderer_, stage_, nullptr, &to);
    SDL_RenderPresent(renderer_);
    return true;
}

void Window::toggle_fullscreen() {
    if (!window_) return;
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    shown_.lose();
    motion_.forget();
}

bool Window::take_chord(Key k) {
    if (!act_) return false;
    std::optional<WindowChord> chord;
    switch (k) {
    case Key::f12: chord = WindowChord::screenshot; break;
    case Key::f11: chord = WindowChord::screenshot_as_shown; break;
    case Key::f9: chord = WindowChord::record; break;
    default: return false;
    }
    act_(*chord);
    return true;
}

std::string Window::title() const {
    return title_note_.empty() ? options_.title : options_.title + " " + title_note_;
}

void Window::set_title_note(const std::string& note) {
    title_note_ = note;
    if (window_) SDL_SetWindowTitle(window_, title().c_str());
    events_may_wait_unseen_ = true;
}

void Window::leave(Machine& m, int forced_status) {
    leave_.request(m, host_now(), forced_status);
}

void Window::take_motion(Machine& m) {
    if (!pending_motion_) return;
    auto [x, y] = *pending_motion_;
    pending_motion_.reset();
    auto [dx, dy] = motion_.moved_to(x, y);
    if (dx || dy) host_.mouse_move(m, dx, dy);
}

void Window::handle(Machine& m, const SDL_Event& e) {
    Time now = host_now();
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE)
        pending_motion_.reset();
    else if (e.type != SDL_MOUSEMOTION)
        take_motion(m);
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The virtual keyboard repeats a held key by its own typematic
        // timing; the host's repeats would come on top.
        if (e.key.repeat) break;
        if (auto k = key_for(e.key.keysym.scancode)) chord_.key(*k, e.type == SDL_KEYDOWN, now);
        break;
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // Taken with the next event: the pointer leaving the window first
        // reports a motion to the edge, which is no motion of the program's.
        take_motion(m);
        pending_motion_ = {e.motion.x, e.motion.y};
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        uint8_t bit = button_bit(e.button.button);
        if (!bit) break;
        tell_buttons(m, e.type == SDL_MOUSEBUTTONDOWN ? buttons_.press(bit, now)
                                                      : buttons_.release(bit));
        break;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: leave(m, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            buttons_.focus_gained(now);
            motion_.forget();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            chord_.release_all();
            tell_buttons(m, buttons_.release_all());
            motion_.forget();
            break;
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE: motion_.forget(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            motion_.forget();
            shown_.lose();
            break;
        case SDL_WINDOWEVENT_EXPOSED: shown_.lose(); break;
        default: break;
        }
        break;
    case SDL_QUIT: leave(m, 0); break;
    default: break;
    }
}

void Window::run_timers(Machine& m, Time now) {
    leave_.take_signals(m, now);
    chord_.tick(now);
    taps_.tick(now);
    leave_.tick(m, now);
}

std::optional<Window::Time> Window::next_deadline() const {
    std::optional<Time> d;
    for (std::optional<Time> t : {chord_.deadline(), taps_.deadline(), leave_.deadline()})
        if (t && (!d || *t < *d)) d = t;
    return d;
}

void Window::pump(Machine& m) {
    if (!window_) return;
    // One read of the display connection, then what it brought: polling
    // for each event would ask the connection again each time.
    SDL_PumpEvents();
    SDL_Event e;
    // What an event leads to (a chord, a change of size) may talk to the
    // display in turn.
    events_may_wait_unseen_ = false;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        handle(m, e);
        events_may_wait_unseen_ = true;
    }
    take_motion(m);
}

void Window::poll(Machine& m) {
    // Called at every bus access, before the access: a safe point to stop.
    if (failure_) stop_if_failed(m);
    // Most calls only count.
    if ((++polls_ & 63) != 0) return;
    machine_ = &m;
    Time now = host_now();
    if (leave_signal_waiting()) run_timers(m, now);
    if (now - last_pump_ < pump_interval) return;
    last_pump_ = now;
    pump(m);
    run_timers(m, now);
}

void Window::wait_until(Machine& m, Time until) {
    machine_ = &m;
    RealTimeWait steps;
    steps.run_due = [&](Time now) { run_timers(m, now); };
    steps.next_deadline = [this] { return next_deadline(); };
    steps.sleep = [&](Time now, Time wake) {
        if (!window_) {
            std::this_thread::sleep_until(wake);
            return;
        }
        if (connection_ >= 0) {
            // One wait for both: the moment, to the nanosecond, and the
            // display connection, whose events are taken as they come. What
            // the connection may already have brought is taken first: it
            // would not wake the wait. A picture that stands sends nothing,
            // and its waits are the wait alone.
            if (events_may_wait_unseen_) pump(m);
            Time after = host_now();
            if (after < wake) {
                auto ns =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(wake - after).count();
                timespec timeout{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
                pollfd connection{connection_, POLLIN, 0};
                if (ppoll(&connection, 1, &timeout, nullptr) > 0) pump(m);
            }
            last_pump_ = host_now();
            return;
        }
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        if (ms < 1) {
            std::this_thread::sleep_until(wake);
            return;
        }
        // Whole milliseconds with the window's events; the rest by a
        // precise sleep, so that the retrace is met on time.
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, int(ms))) {
            handle(m, e);
            pump(m);
        }
        last_pump_ = host_now();
    };
    wait_in_real_time(until, steps);
}

} // namespace pc
