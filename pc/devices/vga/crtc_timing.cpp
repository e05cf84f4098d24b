/*
 * Converts between picoseconds and the raster's dots and lines, and tells when the retrace and
 * display signals next change. Beam anchors a CrtcTiming at origin_: position_at turns a time into
 * a dot, and time_of_dot gives a dot's offset, to which callers add origin_. Times round down to
 * dots and dots round up to times, so both agree on where a dot begins. signals_at works from a
 * cached line instead, to avoid dividing. A timing with nonzero clock and totals must be set
 * before a position is asked for, because positions divide by them.
 */
#include "pc/devices/vga/crtc_timing.h"

#include <algorithm>

namespace pc {

namespace {
constexpr int64_t ps_per_second = 1'000'000'000'000;

// Rounded towards minus infinity: the beam's counters before its origin.
int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
} // namespace

CrtcTiming CrtcTiming::from(const CrtcFields& f) {
    CrtcTiming t;
    t.dot_clock_hz = f.dot_clock_hz;
    t.dots_per_line = f.dots_per_line;
    t.total_lines = f.total_lines;
    t.retrace_start = f.retrace_start;
    t.retrace_end = f.retrace_end;
    t.display_lines = f.display_lines;
    t.display_dots = f.display_clocks * f.character_width;
    return t;
}

CrtcTiming CrtcTiming::from(const Vga& vga) {
    return from(decode_crtc(vga));
}

Picoseconds CrtcTiming::frame_period() const {
    __int128 dots = __int128(dots_per_line) * total_lines * ps_per_second;
    return Picoseconds(dots / dot_clock_hz);
}

void Beam::set_timing(const CrtcTiming& t, Picoseconds now) {
    // The line is read under the old timing, so this must come before timing_ is replaced. Without
    // lines there is no position to carry over, and line_at would divide by zero.
    uint32_t line = timing_.total_lines ? line_at(now) : 0;
    timing_ = t;
    if (line >= timing_.total_lines) line = 0;
    // Re-anchor so that `now` lies on the same line under the new timing.
    origin_ = now - time_of_dot(int64_t(line) * timing_.dots_per_line);
    const int64_t clock = timing_.dot_clock_hz;
    const int64_t line_ps = int64_t(timing_.dots_per_line) * ps_per_second;
    // Clipped to the line, so that a display end beyond the horizontal total never falls after the
    // next line's start.
    const int64_t display_ps =
        std::min<int64_t>(timing_.display_dots, timing_.dots_per_line) * ps_per_second;
    // A line's length as whole picoseconds and a remainder in units of 1/clock: 800 dots at
    // 25'175'000 Hz give 31'777'557 and 2'525'000.
    step_q_ = line_ps / clock;
    step_r_ = line_ps % clock;
    display_q_ = display_ps / clock;
    display_r_ = display_ps % clock;
    // The cached line holds times of the old timing and origin.
    line_known_ = false;
}

Picoseconds Beam::time_of_dot(int64_t absolute_dot) const {
    // Rounded up, so that the dot counter at this moment is exactly the dot.
    __int128 num = __int128(absolute_dot) * ps_per_second;
    __int128 q = num / timing_.dot_clock_hz;
    // Division truncates towards zero, which already rounds a negative quotient up; only a
    // positive inexact one needs the step.
    if (q * timing_.dot_clock_hz < num) ++q;
    return Picoseconds(q);
}

Beam::Position Beam::position_at(Picoseconds t) const {
    // One second, 10^12 ps, times a 25 MHz clock is already too large for 64 bits.
    __int128 num = __int128(t - origin_) * timing_.dot_clock_hz;
    __int128 q = num / ps_per_second;
    if (num < 0 && q * ps_per_second != num) --q;
    Position p;
    p.dot = int64_t(q);
    p.line = floor_div(p.dot, timing_.dots_per_line);
    // The number of the frame's first line, counted from the origin. With 525 lines, line -1 gives
    // frame_line -525 and in_frame 524.
    p.frame_line = floor_div(p.line, timing_.total_lines) * int64_t(timing_.total_lines);
    p.in_frame = p.line - p.frame_line;
    p.in_line = p.dot - p.line * int64_t(timing_.dots_per_line);
    return p;
}

void Beam::fill_times(Line& l) const {
    const int64_t clock = timing_.dot_clock_hz;
    // ceil((q clock + r + x) / clock) - q for 0 <= r + x < 2 clock.
    auto up = [clock](int64_t x) { return x == 0 ? 0 : x <= clock ? 1 : 2; };
    // Rounded up as in time_of_dot, so these times equal those worked out from the dots directly.
    l.start = origin_ + l.q + up(l.r);
    l.display_end = origin_ + l.q + display_q_ + up(l.r + display_r_);
    l.next_start = origin_ + l.q + step_q_ + up(l.r + step_r_);
}

Beam::Line Beam::line_starting(int64_t line) const {
    Line l;
    l.line = line;
    l.frame_line = floor_div(line, timing_.total_lines) * int64_t(timing_.total_lines);
    l.in_frame = line - l.frame_line;
    // Splits the line's exact start into q + r / clock with 0 <= r < clock, for negative lines
    // too; line_after and fill_times rely on that range.
    const __int128 num = __int128(line) * timing_.dots_per_line * ps_per_second;
    __int128 q = num / timing_.dot_clock_hz;
    if (num < 0 && q * timing_.dot_clock_hz != num) --q;
    l.q = int64_t(q);
    l.r = int64_t(num - q * timing_.dot_clock_hz);
    fill_times(l);
    return l;
}

Beam::Line Beam::line_after(const Line& l) const {
    Line n = l;
    ++n.line;
    if (++n.in_frame == int64_t(timing_.total_lines)) {
        n.in_frame = 0;
        n.frame_line = n.line;
    }
    n.q += step_q_;
    n.r += step_r_;
    // Carrying the remainder keeps the steps from drifting. With step_r_ at 2'525'000 and a clock
    // of 25'175'000, starting from r = 0, the tenth step carries one picosecond and leaves 75'000.
    if (n.r >= int64_t(timing_.dot_clock_hz)) {
        n.r -= timing_.dot_clock_hz;
        ++n.q;
    }
    fill_times(n);
    return n;
}

// The reference is to the cached line_, so a later call for another time can change what it shows.
const Beam::Line& Beam::line_holding(Picoseconds t) const {
    // A program waiting on the beam looks at the same line or the next one.
    if (line_known_ && t >= line_.start) {
        if (t < line_.next_start) return line_;
        Line next = line_after(line_);
        if (t < next.next_start) return line_ = next;
    }
    // Any time before the cached line or beyond the one after it is worked out from scratch.
    line_ = line_starting(position_at(t).line);
    line_known_ = true;
    return line_;
}

bool Beam::retrace_at(const Position& p) const {
    return p.in_frame >= timing_.retrace_start && p.in_frame < timing_.retrace_end;
}

bool Beam::display_at(const Position& p) const {
    return p.in_frame < timing_.display_lines && p.in_line < timing_.display_dots;
}

int64_t Beam::next_retrace_dot(const Position& p) const {
    const int64_t total = timing_.total_lines, start = timing_.retrace_start;
    // A retrace running past the last line is cut at the frame's end, because in_frame restarts at
    // 0 there and retrace_at turns false.
    const int64_t end = std::min<int64_t>(timing_.retrace_end, total);
    if (start >= end || (start == 0 && end == total)) return INT64_MAX; // never or always
    int64_t line;
    if (p.in_frame < start)
        line = p.frame_line + start;
    else if (p.in_frame < end)
        line = p.frame_line + end;
    else
        line = p.frame_line + total + start;
    return line * int64_t(timing_.dots_per_line);
}

int64_t Beam::next_display_dot(const Position& p) const {
    const int64_t per_line = timing_.dots_per_line, total = timing_.total_lines;
    const int64_t lines = std::min<int64_t>(timing_.display_lines, total);
    const int64_t dots = std::min<int64_t>(timing_.display_dots, per_line);
    // Display enable never changes when there is no picture, or when the picture fills the whole
    // raster.
    if (lines == 0 || dots == 0 || (lines == total && dots == per_line)) return INT64_MAX;
    const int64_t next_frame = p.frame_line + total;
    if (p.in_frame >= lines) return next_frame * per_line; // the vertical blanking ends
    if (p.in_line < dots)
        // In the picture: it ends at the line's display end, or for lines
        // with no blanking, where the vertical display ends.
        return dots < per_line ? p.line * per_line + dots : (p.frame_line + lines) * per_line;
    // A line's blanking: the next line's picture, if there is one.
    return (p.in_frame + 1 < lines ? p.line + 1 : next_frame) * per_line;
}

Beam::Signals Beam::signals_at(Picoseconds t) const {
    // By the line, in whole picoseconds, without dividing: where a wait
    // spends its time, at every change of display enable.
    const Line& l = line_holding(t);
    const int64_t per_line = timing_.dots_per_line;
    const int64_t dots = std::min<int64_t>(timing_.display_dots, per_line);
    Position p;
    p.line = l.line;
    p.frame_line = l.frame_line;
    p.in_frame = l.in_frame;
    // Not the exact dot: the tests below only need to know which side of the display end t is on.
    p.in_line = t < l.display_end ? 0 : dots; // before the line's display end, or after it
    p.dot = p.line * per_line + p.in_line;
    Signals s;
    s.retrace = retrace_at(p);
    s.display_enabled = display_at(p);
    const int64_t retrace = next_retrace_dot(p), display = next_display_dot(p);
    const int64_t next = std::min(retrace, display);
    // The line's own edges have their times ready; only a change further off, such as the end of
    // vertical blanking, needs the division in time_of_dot.
    if (next == (l.line + 1) * per_line)
        s.next_change = l.next_start;
    else if (next == l.line * per_line + dots)
        s.next_change = l.display_end;
    else if (next != INT64_MAX)
        s.next_change = origin_ + time_of_dot(next);
    // When both signals change at the same dot, this counts as a retrace change.
    s.retrace_changes = retrace == next && next != INT64_MAX;
    return s;
}

uint32_t Beam::line_at(Picoseconds t) const {
    return uint32_t(position_at(t).in_frame);
}

bool Beam::in_retrace(Picoseconds t) const {
    return retrace_at(position_at(t));
}

bool Beam::display_enabled(Picoseconds t) const {
    return display_at(position_at(t));
}

bool Beam::retrace_starts_at(Picoseconds t) const {
    const Position p = position_at(t);
    // A dot lasts many picoseconds, about 39'722 at 25'175'000 Hz, so the last test accepts only
    // its first one.
    return p.in_frame == timing_.retrace_start && p.in_line == 0 &&
           origin_ + time_of_dot(p.dot) == t;
}

// The edge may be the retrace's start or its end, whichever comes next, and lies strictly after t.
Picoseconds Beam::next_edge_after(Picoseconds t) const {
    const int64_t dot = next_retrace_dot(position_at(t));
    return dot == INT64_MAX ? never_changes : origin_ + time_of_dot(dot);
}

Picoseconds Beam::next_display_edge_after(Picoseconds t) const {
    const int64_t dot = next_display_dot(position_at(t));
    return dot == INT64_MAX ? never_changes : origin_ + time_of_dot(dot);
}

} // namespace pc
