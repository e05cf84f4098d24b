// Machine time at the retrace: the clock, the beam the CRTC makes, input
// status 1 as the beam gives it, the edges a waiting program is moved to,
// the frame numbers and the start address latched at each retrace start.
//
// A read of input status 1 that would only repeat its last answer is a
// program waiting: the clock moves to the moment the answer changes. In real
// time a move to a retrace edge first meets the host there, in the front
// end's wait (a window keeps taking its events while the program waits); a
// retrace start is handed to the machine, which presents the frame and gives
// the frame's input.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

#include "pc/core/clock.h"
#include "pc/devices/port_device.h"
#include "pc/devices/vga/crtc_timing.h"

namespace pc {

class FrontEnd;
class Machine;
class Vga;

// The board plugs it in at input status 1, over the VGA's port: a read
// there is the VGA's (it resets the attribute flip-flop) with the bits the
// timebase gives; a write there is the VGA's.
class Timebase final : public PortDevice {
  public:
    // `machine` is told of each retrace start; `front_end`, when there is
    // one, waits for the host in real time, else the wait is a sleep.
    Timebase(bool real_time, Vga& vga, Machine& machine, FrontEnd* front_end);

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t v) override;

    Clock& clock() { return clock_; }
    const Clock& clock() const { return clock_; }

    // The beam over the registers as they are now.
    const Beam& beam() {
        refresh_timing();
        return beam_;
    }
    // The beam as it runs now, without taking up a timing change it has not
    // seen yet (which would move its anchor): for looking, not for timing.
    const Beam& running_beam() const { return beam_; }
    // The beam's line as last derived from the registers (deriving it anew
    // here would move the beam's anchor, and a traced run must run as an
    // untraced one does).
    uint32_t beam_line() const {
        return beam_.timing().total_lines ? beam_.line_at(clock_.now()) : 0;
    }

    // Input status 1's retrace and display bits now; a read that would only
    // repeat the previous answer first moves the clock to its next change.
    uint8_t read_input_status();

    // Moves machine time forward to t, through every retrace on the way.
    void run_until(Picoseconds t);

    // The BIOS set a mode: the next read of input status 1 is looked at
    // anew, and from the first graphics mode on frames are counted.
    void mode_set(bool graphics);

    // At a retrace start: latches the CRTC's start address (a change made
    // during the frame takes effect now), then numbers the frame if frames
    // are counted; returns whether they are.
    void latch_start_address();
    bool count_frame();

    // Frames shown so far (the number of the latest retrace start since the
    // first graphics mode), 0 before.
    uint32_t frame_number() const { return frame_number_; }
    // The CRTC start address latched at the latest retrace start.
    uint32_t displayed_start() const { return displayed_start_; }

  private:
    void refresh_timing();
    // Input status 1 as the beam gives it now, and until when.
    void look_at_beam();
    // To a retrace edge, meeting the host there in real time.
    void step_to(Picoseconds edge);
    void wait_until(std::chrono::steady_clock::time_point until);

    Clock clock_;
    Vga& vga_;
    Machine& machine_;
    FrontEnd* front_end_;
    Beam beam_;
    uint32_t timing_generation_ = ~0u;
    bool frames_counted_ = false;
    uint32_t frame_number_ = 0;
    uint32_t displayed_start_ = 0;
    std::optional<uint8_t> last_status_;
    uint8_t status_ = 0;
    Picoseconds status_from_ = 0, status_until_ = 0; // status_ holds from, until
    bool status_until_retrace_edge_ = false;         // the retrace bit changes at until
};

} // namespace pc
