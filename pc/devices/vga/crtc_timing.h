// The CRT controller's timing, derived from the registers (never from a table
// of modes), and the position of the beam over machine time.
#pragma once
#include <cstdint>

#include "pc/core/clock.h"
#include "pc/devices/vga/crtc_decode.h"

namespace pc {

class Vga;

// The part of the decoded registers the beam runs on.
struct CrtcTiming {
    uint32_t dot_clock_hz = 0;  // after the clock select and the halving bit
    uint32_t dots_per_line = 0; // horizontal total in dots
    uint32_t total_lines = 0;   // vertical total
    uint32_t retrace_start = 0; // first line of the vertical retrace
    uint32_t retrace_end = 0;   // first line after it
    uint32_t display_lines = 0; // lines of picture (vertical display end + 1)

    double refresh_hz() const {
        return double(dot_clock_hz) / (double(dots_per_line) * double(total_lines));
    }
    Picoseconds frame_period() const;

    static CrtcTiming from(const CrtcFields& fields);
    static CrtcTiming from(const Vga& vga);
};

// Where the beam is. Frames start at line 0; a change of timing keeps the
// current line, as the real counter would go on counting.
class Beam {
  public:
    void set_timing(const CrtcTiming& t, Picoseconds now);
    const CrtcTiming& timing() const { return timing_; }

    // Line counter at machine time t.
    uint32_t line_at(Picoseconds t) const;
    bool in_retrace(Picoseconds t) const;
    // The next moment after t at which the retrace bit changes.
    Picoseconds next_edge_after(Picoseconds t) const;
    // Whether a vertical retrace starts exactly at t.
    bool retrace_starts_at(Picoseconds t) const;

  private:
    Picoseconds time_of_line(int64_t absolute_line) const;
    int64_t absolute_line_at(Picoseconds t) const;

    CrtcTiming timing_;
    Picoseconds origin_ = 0; // machine time of line 0 of some frame
};

} // namespace pc
