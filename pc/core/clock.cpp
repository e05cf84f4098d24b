#include "pc/core/clock.h"

namespace pc {

namespace {
// A host that stops the process (a debugger, a suspended laptop) would
// otherwise make the machine replay every frame it missed. Beyond this lag
// the machine forgets the missed time instead of racing through it.
constexpr Picoseconds max_lag = 250'000'000'000; // 250 ms
// A moment closer than this is not slept for: the host's timer slack would
// wake the sleep later than the moment anyway, and each sleep is a wake-up.
// The case is the end of the retrace pulse, two scan lines after its start:
// the next wait, for the next retrace, is paced to the host again.
constexpr auto shortest_sleep = std::chrono::microseconds(100);
} // namespace

Clock::Clock(bool real_time) : real_(real_time), host_origin_(std::chrono::steady_clock::now()) {}

std::optional<std::chrono::steady_clock::time_point> Clock::host_wait_before(Picoseconds t) {
    if (!real_ || t <= now_) return std::nullopt;
    using namespace std::chrono;
    auto host_now = steady_clock::now();
    auto target = host_time(t);
    if (target > host_now + shortest_sleep) return target;
    if (target < host_now) {
        Picoseconds lag = duration_cast<nanoseconds>(host_now - target).count() * 1000;
        if (lag > max_lag)
            host_origin_ += duration_cast<steady_clock::duration>(nanoseconds(lag / 1000));
    }
    return std::nullopt;
}

} // namespace pc
