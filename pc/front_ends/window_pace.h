// The window's hold on time: a pause at a frame start, one frame at a time
// while paused, and the pace of real time (1/4x to 2x, or as fast as the
// host goes), each from a chord (window_chords.h).
//
// A pause holds the program at the start of a retrace, before the frame is
// numbered: the picture on show is the last frame, the machine's clock
// stands, and the host time spent there is given back to the clock
// (HostPort::host_stood_still), so that it neither races to catch up nor
// forgets. Input stays exact for a replay: what comes in while held is given
// at the start of the next frame, as all recorded input is.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "pc/front_ends/window/window.h"
#include "pc/machine/host_port.h"

namespace pc {

class WindowPace {
  public:
    // The paces the chords step through; `normal` is 1x.
    static constexpr double paces[] = {0.25, 0.5, 1.0, 2.0, 0.0};
    static constexpr size_t normal = 2;

    // Waits in `window` while paused; `changed` is called when what
    // state() says changes.
    WindowPace(WindowFrontEnd& window, std::function<void()> changed)
        : window_(window), changed_(std::move(changed)) {}
    void attach(HostPort& host) { host_ = &host; }

    // A pause, step or pace chord; false for the others.
    bool act(WindowChord c);
    // At every retrace start: holds the program here while paused.
    void retrace_started();
    // The window goes (text mode): nothing may hold the program then.
    void let_go();

    // For the title: "paused at frame 1234", "1/2x", "paused at frame 12, 2x";
    // empty when running at 1x.
    std::string state() const;
    bool paused() const { return paused_; }
    double pace() const { return paces[pace_]; }

  private:
    void set_pace(size_t index);

    WindowFrontEnd& window_;
    std::function<void()> changed_;
    HostPort* host_ = nullptr;
    bool paused_ = false;
    bool held_ = false; // the program is held now
    bool step_ = false; // one frame may go by
    uint32_t held_at_ = 0;
    size_t pace_ = normal;
};

} // namespace pc
