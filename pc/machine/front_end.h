// What the machine shows: a display front end receives the frame composed at
// every vertical retrace and hands host input back to the machine. A front
// end is given values (the frame, the moment to wait for) and acts on the
// machine only through the host port it is attached to (host_port.h).
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "pc/devices/vga/frame.h"
#include "pc/machine/host_port.h"

namespace pc {

struct VgaSnapshot;

// Exit status of a run that stopped at a write KORVEL_BREAK names (without a
// window to hold it in).
inline constexpr int break_status = 7;

// A write that KORVEL_BREAK names has reached its device.
struct BreakHit {
    std::string condition; // as the setting gave it: "crtc.start_address_high"
    std::string write;     // what it reached, as the trace says: "crtc.start_address_high=4B"
    uint16_t port = 0;
    uint8_t value = 0;
    uint32_t frame = 0; // frames shown so far
    uint32_t line = 0;  // the beam's scan line
    Picoseconds time = 0;
};

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;

    // The machine this front end shows, once it is built and before any
    // other call; the port outlives the front end's use of it. A front end
    // in front of another attaches that one too.
    virtual void attach(HostPort& host) { host_ = &host; }

    // A graphics mode was set / text mode was set (a window opens / closes).
    virtual void graphics_mode_started() {}
    virtual void text_mode_set() {}
    // Whether the frame of retrace `number` needs composing at all.
    virtual bool wants_frame(uint32_t /*number*/) const { return false; }
    virtual void present(const Frame&) {}
    // The frame of this retrace is the one presented last, pixel for pixel
    // and colour for colour (nothing was written to the VGA since): only its
    // number is new. A front end that shows frames leaves the picture
    // standing; one that records every frame records it again.
    virtual void present_same(const Frame& frame) { present(frame); }
    // Takes host events (keys, mouse, window close); called as the program
    // touches the machine.
    virtual void poll() {}
    // At every retrace start, before the frame's input is given: a front end
    // that is never polled takes what it has for the machine here.
    virtual void retrace_started() {}
    // The program waits in real time until the host reaches `until` (the
    // next retrace edge). A front end with host events to take while it
    // waits does so here; it returns no earlier than `until`.
    virtual void wait_until(std::chrono::steady_clock::time_point until) {
        std::this_thread::sleep_until(until);
    }

    // The program is at a write KORVEL_BREAK names, the VGA as `moment`
    // shows it with the write taken. A window holds the program here until
    // it is told to go on; a front end without one ends the run. The
    // default lets the program go on.
    virtual void held_at_break(const BreakHit& /*hit*/, const VgaSnapshot& /*moment*/) {}

  protected:
    // The machine's side, once attached; null before.
    HostPort* host() const { return host_; }

  private:
    HostPort* host_ = nullptr;
};

// A front end and how the machine is to use it.
struct Display {
    std::unique_ptr<FrontEnd> front_end;
    bool real_time = false; // the default pacing for this display
    // Whether the front end takes host events and so is polled at every bus
    // access; a front end without a window is never polled.
    bool takes_host_events = true;
};

} // namespace pc
