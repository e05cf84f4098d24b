#include "pc/front_ends/video_timing.h"

#include <cstdio>
#include <numeric>

namespace pc {

Rational frame_duration(const CrtcTiming& timing) {
    uint64_t num = uint64_t(timing.dots_per_line) * timing.total_lines;
    uint64_t den = timing.dot_clock_hz;
    if (num == 0 || den == 0) return {0, 1};
    uint64_t g = std::gcd(num, den);
    return {num / g, den / g};
}

uint32_t Retiming::frames_for(uint64_t index) {
    // Video frame k is at k / rate seconds, inside machine frame
    // floor(k / rate / (num / den)) = floor(k x den / (rate x num)): machine
    // frame `index` gets every k with k x den < (index + 1) x rate x num.
    // (Products stay far below 2^64 for days of frames at any mode.)
    const unsigned __int128 end = (unsigned __int128)(index + 1) * rate_ * source_.num;
    uint32_t n = 0;
    while ((unsigned __int128)next_ * source_.den < end) {
        ++next_;
        ++n;
    }
    return n;
}

std::string Retiming::describe() const {
    const double source_hz = double(source_.den) / double(source_.num);
    char line[200];
    if (source_.num * rate_ == source_.den) {
        std::snprintf(line, sizeof line, "the %.3f Hz frames are kept as they are", source_hz);
    } else if (source_hz > rate_) {
        std::snprintf(line, sizeof line,
                      "the %.3f Hz frames are re-timed to %u Hz by leaving out one frame in "
                      "every %.2f, evenly",
                      source_hz, rate_, source_hz / (source_hz - rate_));
    } else {
        std::snprintf(line, sizeof line,
                      "the %.3f Hz frames are re-timed to %u Hz by showing one frame in every "
                      "%.2f twice, evenly",
                      source_hz, rate_, source_hz / (rate_ - source_hz));
    }
    return line;
}

} // namespace pc
