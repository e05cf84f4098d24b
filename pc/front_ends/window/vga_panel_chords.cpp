// The window's chords for looking at the machine: Alt+I opens and closes the
// inspector panel, a second window; Alt+G lets a program held at a
// KORVEL_BREAK go on. The panel's own events go to it, not to the program.
#include <SDL.h>

#include "pc/front_ends/window/vga_panel.h"
#include "pc/front_ends/window/window.h"

namespace pc {

bool Window::inspector_chord(Key k) {
    // With no break held Alt+G does nothing, and is still the window's.
    if (k == Key::g) {
        held_ = false;
        return true;
    }
    if (k != Key::i) return false;
    toggle_panel();
    return true;
}

void Window::toggle_panel() {
    if (panel_) {
        panel_.reset();
    } else {
        std::string why;
        panel_ = VgaPanel::open(options_.title + " inspector", uses_renderer(), why);
        if (!panel_) std::fprintf(stderr, "korvel: no inspector panel: %s\n", why.c_str());
    }
    events_may_wait_unseen_ = true;
}

void Window::show_inspection(const VgaSnapshot& snapshot) {
    if (!panel_) return;
    panel_->show(snapshot, held_hit_ ? &*held_hit_ : nullptr);
    panel_->draw();
    events_may_wait_unseen_ = true;
}

bool Window::panel_takes(const SDL_Event& e) {
    if (!panel_ || !panel_->takes(e)) return false;
    if (panel_->closed()) panel_.reset();
    events_may_wait_unseen_ = true;
    return true;
}

} // namespace pc
