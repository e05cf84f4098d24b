#include "pc/front_ends/window_pace.h"

#include <chrono>

namespace pc {

namespace {

// How often a held program's window looks at its events: often enough that
// a chord acts at once, seldom enough to cost nothing.
constexpr auto held_look = std::chrono::milliseconds(15);

const char* pace_name(double pace) {
    if (pace == 0.25) return "\xC2\xBC\xC3\x97"; // one quarter, times
    if (pace == 0.5) return "\xC2\xBD\xC3\x97";
    if (pace == 2.0) return "2\xC3\x97";
    if (pace == 0.0) return "as fast as it goes";
    return "1\xC3\x97";
}

} // namespace

bool WindowPace::act(WindowChord c) {
    switch (c) {
    case WindowChord::pause:
        paused_ = !paused_;
        step_ = false;
        break;
    case WindowChord::step:
        // Running, it pauses at the next frame; held, one frame goes by.
        if (paused_ && held_) step_ = true;
        paused_ = true;
        break;
    case WindowChord::slower:
        if (pace_ == std::size(paces) - 1)
            set_pace(normal + 1);
        else if (pace_ > 0)
            set_pace(pace_ - 1);
        break;
    case WindowChord::faster:
        if (pace_ + 1 < std::size(paces)) set_pace(pace_ + 1);
        break;
    default: return false;
    }
    if (changed_) changed_();
    return true;
}

void WindowPace::set_pace(size_t index) {
    pace_ = index;
    if (host_) host_->set_pace(paces[pace_]);
}

void WindowPace::retrace_started() {
    if (!paused_ || !host_ || held_) return;
    // Nothing to look at, or no frames yet: nothing to hold at.
    if (!window_.frame_on_show() || host_->frame_number() == 0) return;
    held_ = true;
    held_at_ = host_->frame_number();
    if (changed_) changed_();
    const auto since = std::chrono::steady_clock::now();
    // Esc, pressed or pressed for a request to leave, lets the program go
    // on to see it.
    while (paused_ && !step_ && !host_->key_is_down(Key::escape))
        window_.wait_until(std::chrono::steady_clock::now() + held_look);
    step_ = false;
    held_ = false;
    host_->host_stood_still(std::chrono::steady_clock::now() - since);
    if (changed_) changed_();
}

void WindowPace::let_go() {
    paused_ = step_ = false;
}

std::string WindowPace::state() const {
    std::string text;
    if (paused_) text = held_ ? "paused at frame " + std::to_string(held_at_) : "pausing";
    if (pace_ != normal) {
        if (!text.empty()) text += ", ";
        text += pace_name(paces[pace_]);
    }
    return text;
}

} // namespace pc
