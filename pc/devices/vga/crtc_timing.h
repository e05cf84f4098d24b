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
    uint32_t display_dots = 0;  // dots of picture at the start of each line (display end + 1)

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

    static constexpr Picoseconds never_changes = INT64_MAX;

    // The two signals input status 1 shows, at one moment, and the next
    // moment either of them changes.
    struct Signals {
        bool retrace = false;         // the vertical retrace
        bool display_enabled = false; // the beam in the picture
        Picoseconds next_change = never_changes;
        bool retrace_changes = false; // the retrace is among what changes then
    };
    Signals signals_at(Picoseconds t) const;

    // Line counter at machine time t.
    uint32_t line_at(Picoseconds t) const;
    bool in_retrace(Picoseconds t) const;
    // The next moment after t at which the retrace bit changes.
    Picoseconds next_edge_after(Picoseconds t) const;
    // Display enable: the beam is in the picture, on one of its lines and
    // within the part of the line the horizontal display end leaves it. Off
    // in every horizontal blanking and the whole vertical one.
    bool display_enabled(Picoseconds t) const;
    // The next moment after t at which display enable changes; never_changes
    // when it does not (a picture of no lines, or one with no blanking).
    Picoseconds next_display_edge_after(Picoseconds t) const;
    // Whether a vertical retrace starts exactly at t.
    bool retrace_starts_at(Picoseconds t) const;

  private:
    // The beam's counters at a moment, counted from its origin.
    struct Position {
        int64_t dot;        // dots since the origin
        int64_t line;       // lines since the origin
        int64_t frame_line; // the first line of the frame it is in
        int64_t in_frame;   // its line within the frame
        int64_t in_line;    // its dot within the line
    };
    Position position_at(Picoseconds t) const;
    bool retrace_at(const Position& p) const;
    bool display_at(const Position& p) const;
    // The dot at which each signal changes next after p, or INT64_MAX.
    int64_t next_retrace_dot(const Position& p) const;
    int64_t next_display_dot(const Position& p) const;
    Picoseconds time_of_dot(int64_t absolute_dot) const;

    // A line and its moments, kept for the next look: stepping from one line
    // to the next adds, where finding a line from a moment divides.
    struct Line {
        int64_t line = 0, frame_line = 0, in_frame = 0;
        int64_t q = 0, r = 0; // line x dots_per_line x 10^12 = q x dot clock + r
        Picoseconds start = 0, display_end = 0, next_start = 0;
    };
    void fill_times(Line& l) const;
    Line line_starting(int64_t line) const;
    Line line_after(const Line& l) const;
    const Line& line_holding(Picoseconds t) const;

    CrtcTiming timing_;
    Picoseconds origin_ = 0; // machine time of line 0 of some frame
    // A line and the display end of its picture, each x 10^12, in whole
    // dot clock periods and what is left.
    int64_t step_q_ = 0, step_r_ = 0, display_q_ = 0, display_r_ = 0;
    mutable Line line_;
    mutable bool line_known_ = false;
};

} // namespace pc
