// A front end's wait for a moment of host time (the next retrace edge in
// real time): what falls due on the way (held-back key releases, host
// events) is run on time, and the wait sleeps between, never past the
// moment and never into the past.
#pragma once
#include <functional>
#include <optional>

#include "pc/front_ends/common/host_clock.h"

namespace pc {

struct RealTimeWait {
    std::function<HostTime()> now = host_now;
    // Runs what is due at `now`.
    std::function<void(HostTime now)> run_due;
    // The earliest moment something else falls due, if any.
    std::function<std::optional<HostTime>()> next_deadline;
    // Sleeps from `now` towards `wake`; it may come back sooner (a host
    // event arrived, or the rest is too short to sleep).
    std::function<void(HostTime now, HostTime wake)> sleep;
};

// Returns once `until` is reached, after running what is due then.
void wait_in_real_time(HostTime until, const RealTimeWait& steps);

} // namespace pc
