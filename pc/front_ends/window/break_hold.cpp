// KORVEL_BREAK in the window: the program's thread stays in the write that
// met a condition, as it would in a wait for the retrace, while the window
// takes its events and keeps its picture; Alt+G lets the program go on, and
// the step chord lets it go on to the end of the frame and pause there
// (Window::chord, with the pace), as a step from a pause does. The
// machine's clock does not count the time held, so the program goes on at
// the moment it stopped, without racing to catch up.
#include <SDL.h>
#include <poll.h>

#include "pc/front_ends/window/vga_panel.h"
#include "pc/front_ends/window/video_start.h"
#include "pc/front_ends/window/window.h"

namespace pc {

namespace {

using namespace std::chrono_literals;

// How often a held window looks at its timers (an Esc to release, a
// signal) when no event wakes it.
constexpr auto held_look = 50ms;

} // namespace

void Window::held_at_break(const BreakHit& hit, const VgaSnapshot& moment) {
    if (!window_ || !host()) return;
    held_ = true;
    held_hit_ = hit;
    if (panel_) show_inspection(moment);
    const std::string note = "held at " + hit.write + ", frame " + std::to_string(hit.frame) +
                             ", line " + std::to_string(hit.line) + " (Alt+G goes on)";
    // The hold says where it is in place of the state the title gives
    // running: the program and the write it stands at.
    set_window_title(window_, options_.title + " " + note);
    std::fprintf(stderr, "korvel: KORVEL_BREAK: %s\n", note.c_str());
    const Time from = host_now();
    while (held_ && window_ && !leave_.deadline()) {
        pump();
        run_timers(host_now());
        if (!held_ || !window_ || leave_.deadline()) break;
        // Opened while held, the panel shows the moment held at.
        if (panel_ && !panel_->has_snapshot()) show_inspection(moment);
        if (panel_) panel_->draw();
        if (connection_ >= 0) {
            timespec timeout{0, long(std::chrono::nanoseconds(held_look).count())};
            pollfd connection{connection_, POLLIN, 0};
            if (ppoll(&connection, 1, &timeout, nullptr) > 0) pump();
        } else {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, int(held_look.count()))) handle(e);
        }
    }
    held_ = false;
    held_hit_.reset();
    if (window_) set_window_title(window_, title());
    host()->host_stood_still(host_now() - from);
    last_pump_ = host_now();
}

} // namespace pc
