#include "pc/devices/vga/crtc_timing.h"

namespace pc {

namespace {
constexpr int64_t ps_per_second = 1'000'000'000'000;
}

CrtcTiming CrtcTiming::from(const CrtcFields& f) {
    CrtcTiming t;
    t.dot_clock_hz = f.dot_clock_hz;
    t.dots_per_line = f.dots_per_line;
    t.total_lines = f.total_lines;
    t.retrace_start = f.retrace_start;
    t.retrace_end = f.retrace_end;
    t.display_lines = f.display_lines;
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
    uint32_t line = timing_.total_lines ? line_at(now) : 0;
    timing_ = t;
    if (line >= timing_.total_lines) line = 0;
    // Re-anchor so that `now` lies on the same line under the new timing.
    origin_ = now - time_of_line(line);
}

Picoseconds Beam::time_of_line(int64_t absolute_line) const {
    // Rounded up, so that the line counter at this moment is exactly the line.
    __int128 num = __int128(absolute_line) * timing_.dots_per_line * ps_per_second;
    __int128 q = num / timing_.dot_clock_hz;
    if (q * timing_.dot_clock_hz < num) ++q;
    return Picoseconds(q);
}

int64_t Beam::absolute_line_at(Picoseconds t) const {
    __int128 num = __int128(t - origin_) * timing_.dot_clock_hz;
    __int128 den = __int128(timing_.dots_per_line) * ps_per_second;
    __int128 q = num / den;
    if (num < 0 && q * den != num) --q;
    return int64_t(q);
}

uint32_t Beam::line_at(Picoseconds t) const {
    int64_t l = absolute_line_at(t) % int64_t(timing_.total_lines);
    if (l < 0) l += timing_.total_lines;
    return uint32_t(l);
}

bool Beam::in_retrace(Picoseconds t) const {
    uint32_t l = line_at(t);
    return l >= timing_.retrace_start && l < timing_.retrace_end;
}

bool Beam::retrace_starts_at(Picoseconds t) const {
    int64_t a = absolute_line_at(t);
    int64_t l = a % int64_t(timing_.total_lines);
    if (l < 0) l += timing_.total_lines;
    return uint32_t(l) == timing_.retrace_start && origin_ + time_of_line(a) == t;
}

Picoseconds Beam::next_edge_after(Picoseconds t) const {
    int64_t a = absolute_line_at(t);
    int64_t total = timing_.total_lines;
    int64_t frame = a >= 0 ? a / total : -((-a + total - 1) / total);
    // Edges of the retrace bit lie at the retrace's first line and at the line
    // after its last (which may fall into the next frame when the end wraps).
    int64_t candidates[] = {
        frame * total + timing_.retrace_start,
        frame * total + timing_.retrace_end,
        (frame + 1) * total + timing_.retrace_start,
        (frame + 1) * total + timing_.retrace_end,
    };
    Picoseconds best = 0;
    bool found = false;
    for (int64_t line : candidates) {
        Picoseconds at = origin_ + time_of_line(line);
        if (at > t && (!found || at < best)) {
            best = at;
            found = true;
        }
    }
    return best;
}

} // namespace pc
