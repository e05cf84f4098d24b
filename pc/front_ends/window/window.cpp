#include "pc/front_ends/window/window.h"
#include "pc/front_ends/window/vga_panel.h"

#include <SDL.h>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <unistd.h>

#include "pc/front_ends/window/help_overlay.h"
#include "pc/front_ends/window/renderer_path.h"
#include "pc/front_ends/window/renderer_probe.h"
#include "pc/front_ends/window/surface_path.h"
#include "pc/front_ends/window/video_start.h"
#include "pc/front_ends/window/x11_path.h"

namespace pc {

namespace {

void close_sdl() {
    SDL_Quit();
}

} // namespace

std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
    // The machine turns SIGINT and SIGTERM into Esc itself; the last window
    // closing is a request to leave, not the end of the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A compositor that keeps compositing the window presents it at the
    // monitor's refresh, without tearing.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!environment_has("SDL_VIDEODRIVER") && !environment_has("DISPLAY") &&
        !environment_has("WAYLAND_DISPLAY")) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    WindowOptions chosen = options;
    int go = -1;
    int probe = -1;
    // Where nothing asks for a path, the window draws on the CPU, which
    // costs a few per cent of a core: the GPU would be cheaper still, but
    // only a real one. A software OpenGL (a virtual X server, a host without
    // a GPU driver) would cost a whole core, and asking the driver which it
    // is loads it into the process for good, with its threads, or crashes
    // or hangs in a broken one. So the question, unless the display's offer
    // answers it (an X server without direct rendering), goes to a process of its
    // own, made now, before SDL holds a display connection a child would
    // share, and let start once the first frame is on the screen; its
    // answer is taken as frames are presented (take_probe_answer), and a
    // yes moves the drawing to the GPU from then on.
    std::optional<DisplayOffer> offer;
    if (chosen.path == WindowOptions::Path::automatic) {
        offer.emplace();
        if (!offer->rules_out_gpu()) probe = start_renderer_probe(go, offer->descriptor());
        chosen.path = WindowOptions::Path::surface;
    }
    // Without this SDL would probe OpenGL itself each time the window's
    // surface is made anew, at every resize.
    if (chosen.path == WindowOptions::Path::surface)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    error = start_video_retrying();
    offer.reset();
    if (!error.empty()) {
        if (go >= 0) ::close(go);
        if (probe >= 0) ::close(probe);
        return nullptr;
    }
    end_the_run_when_the_display_is_lost();
    // Keys are keys here, not text: no input method is to step in.
    SDL_StopTextInput();
    std::atexit(close_sdl);
    catch_leave_signals();
    auto window = std::unique_ptr<Window>(new Window(chosen));
    window->probe_ = probe;
    window->probe_go_ = go;
    return window;
}

Window::Window(const WindowOptions& options) : options_(options) {}

Window::~Window() {
    display_lost_goes_to(nullptr);
    if (probe_go_ >= 0) ::close(probe_go_);
    if (probe_ >= 0) ::close(probe_);
    path_.reset();
    if (window_) SDL_DestroyWindow(window_);
}

void Window::attach(HostPort& host) {
    FrontEnd::attach(host);
    keys_.attach(host);
    display_lost_goes_to(&host);
}

void Window::graphics_mode_started() {
    graphics_ = true;
}

void Window::text_mode_set() {
    graphics_ = false;
    close();
}

bool Window::wants_frame(uint32_t) const {
    if (!graphics_) return false;
    // Nothing is composed for a window nobody can see.
    return !window_ || !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

// The path the options ask for: the GPU's when asked (or once the probe has
// said yes), else the CPU's, straight to the X server where it can be.
void Window::choose_path() {
    path_.reset();
    if (options_.path == WindowOptions::Path::renderer) {
        path_ = RendererPath::for_window(window_, options_.refuse_textures);
        if (path_) return;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    } else {
        path_ = X11Path::for_window(window_);
        if (path_) return;
    }
    path_ = std::make_unique<SurfacePath>(window_);
}

bool Window::create(uint32_t picture_height, bool titled) {
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    Size size = default_window_size(picture_height, options_.scale, {usable.w, usable.h});
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(titled ? title().c_str() : nullptr, SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
    if (!window_) return false;
    set_window_title(window_, title());
    asked_size_ = size;
    resized_by_user_ = false;
    shown_height_ = 0;
    choose_path();
    connection_ = display_connection(window_);
    SDL_SetWindowMinimumSize(window_, 64, 48);
    SDL_ShowWindow(window_);
    // The program draws its own pointer, if it wants one.
    SDL_ShowCursor(SDL_DISABLE);
    motion_.forget();
    buttons_.focus_gained(host_now());
    shown_.lose();
    if (options_.inspector && !panel_) toggle_panel();
    return true;
}

// Opening a window takes the X server's answers to several requests, a few
// milliseconds that the first frame would otherwise wait for: the window
// is opened in the program's first wait for the retrace instead, which is
// otherwise only sleep, at the size that every picture of up to 240 rows
// gets (all the 256-colour modes but the taller ones). Shown empty a moment
// early; a taller first picture makes it anew. Only the first frame's
// window is opened so: on the program's own thread, like everything else
// of the window's. Its title comes with the first frame, which the title
// tells of: one set now would stay the window manager's in part (SDL sets
// the UTF-8 name of a title of plain letters, and leaves it standing when a
// later title's dashes cannot be converted).
void Window::open_ahead() {
    if (!create(opened_ahead_rows, false)) {
        failure_ = std::string("cannot open the window: ") + SDL_GetError();
        return;
    }
    opened_ahead_ = true;
}

void Window::close() {
    opened_ahead_ = false;
    panel_.reset();
    help_.clear();
    help_under_ = {};
    help_key_ = -1;
    if (!window_) return;
    // Keys and buttons held as the window goes would stay down for good.
    keys_.window_closed(host_now());
    tell_buttons(buttons_.reset());
    pending_motion_.reset();
    path_.reset();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    connection_ = -1;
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
    if (window_ && !uses_renderer()) {
        // The picture shared with the X server goes before the renderer
        // takes the window.
        path_.reset();
        path_ = RendererPath::for_window(window_, options_.refuse_textures);
        if (!path_) {
            options_.path = WindowOptions::Path::surface;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            path_ = std::make_unique<SurfacePath>(window_);
        }
        shown_.lose();
    }
}

void Window::present(const Frame& frame) {
    if (probe_ >= 0) take_probe_answer();
    if (!graphics_) return;
    if (failure_) return;
    if (opened_ahead_) {
        opened_ahead_ = false;
        // A taller picture than the window was opened for wants a larger
        // window: it is made anew, as it would have been at this frame.
        if (window_rows_unit(frame.height) != window_rows_unit(opened_ahead_rows))
            close();
        else
            SDL_SetWindowTitle(window_, title().c_str());
    }
    if (!window_ && !create(frame.height)) {
        failure_ = std::string("cannot open the window: ") + SDL_GetError();
        return;
    }
    if (frame.height != shown_height_) grow_for(frame);
    if (!help_.empty()) {
        draw_help(frame);
        return;
    }
    // A frame like the one on show is left standing.
    if (!shown_.needs_drawing(frame)) return;
    events_may_wait_unseen_ = true;

    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    motion_.set_picture(letterbox(w, h), frame.width, frame.height);
    bool drawn = path_->draw(frame, shown_);
    if (!drawn && path_->on_gpu()) {
        // The renderer gave up: the CPU draws, into the window's surface,
        // which is then the host's own, not one of SDL's OpenGL.
        options_.path = WindowOptions::Path::surface;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        path_ = std::make_unique<SurfacePath>(window_);
        shown_.lose();
        drawn = path_->draw(frame, shown_);
    }
    if (!drawn) {
        shown_.forget();
        return;
    }
    if (!redrawing_) ++frames_shown_;
    if (probe_go_ >= 0) {
        // The first frame is up: the probe may start.
        const char go = 1;
        if (write(probe_go_, &go, 1) != 1) {
        }
        ::close(probe_go_);
        probe_go_ = -1;
    }
}

// A mode change to more rows than the window shows twice each makes the
// window larger by a whole factor, so that the picture stays crisp; not
// when the size is the user's: asked for (KORVEL_SCALE), resized by hand,
// or fullscreen.
void Window::grow_for(const Frame& frame) {
    const bool first = shown_height_ == 0;
    shown_height_ = frame.height;
    if (first || options_.scale || resized_by_user_ ||
        (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP))
        return;
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    auto grown = grown_window_size(frame.height, {w, h}, {usable.w, usable.h});
    if (!grown) return;
    asked_size_ = *grown;
    SDL_SetWindowSize(window_, grown->w, grown->h);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    shown_.lose();
}

const Frame* Window::frame_on_show() const {
    return !help_.empty() && help_under_.width ? &help_under_ : shown_.last();
}

void Window::redraw() {
    const Frame* on_show = frame_on_show();
    if (!on_show) return;
    Frame again = *on_show;
    help_under_ = {};
    redrawing_ = true;
    present(again);
    redrawing_ = false;
}

void Window::show_help(const std::vector<std::string>& lines) {
    help_ = lines;
    if (window_) redraw();
}

void Window::draw_help(const Frame& frame) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const Rect box = letterbox(w, h);
    if (box.w <= 0 || box.h <= 0) return;
    if (!shown_.must_draw_whole() && box == help_box_ && frame.width == help_under_.width &&
        frame.height == help_under_.height && frame.pixels == help_under_.pixels &&
        frame.palette == help_under_.palette)
        return;
    help_under_ = frame;
    help_box_ = box;
    // The list is drawn at the window's own pixels: the picture path
    // scales it by one.
    const Frame over = help_overlay(frame, help_, uint32_t(box.w), uint32_t(box.h));
    motion_.set_picture(box, frame.width, frame.height);
    shown_.lose();
    events_may_wait_unseen_ = true;
    // What is on show is the list now: once it goes, the frame under it
    // is drawn whole (hide_help).
    if (path_->draw(over, shown_) && !redrawing_) ++frames_shown_;
}

void Window::hide_help() {
    help_.clear();
    Frame under = std::move(help_under_);
    help_under_ = {};
    help_box_ = {};
    shown_.lose();
    if (!window_ || !under.width) return;
    redrawing_ = true;
    present(under);
    redrawing_ = false;
}

void Window::present_same(const Frame& frame) {
    // The picture on show stands, unless it was lost.
    if (!window_ || shown_.must_draw_whole()) present(frame);
}

void Window::stop_if_failed() {
    if (!failure_ || !host()) return;
    // The program is stopped in the middle of its run: what it would have
    // put back is not its fault.
    host()->stop(*failure_);
}

void Window::toggle_fullscreen() {
    if (!window_) return;
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    shown_.lose();
    motion_.forget();
}

bool Window::chord(Key k) {
    if (inspector_chord(k)) return true;
    if (!act_) return false;
    std::optional<WindowChord> chord = window_chord_for(k);
    if (!chord) return false;
    // A step from a break lets the program go on to the end of the frame it
    // was held in, and the pace pauses it there: the step has to reach the
    // pace as well as end the hold, or nothing would pause and the program
    // would run on to the next write the break names.
    if (*chord == WindowChord::step) held_ = false;
    act_(*chord);
    return true;
}

std::string Window::title() const {
    return title_note_.empty() ? options_.title : options_.title + " " + title_note_;
}

void Window::set_title_note(const std::string& note) {
    title_note_ = note;
    if (window_) set_window_title(window_, title());
    events_may_wait_unseen_ = true;
}

} // namespace pc
