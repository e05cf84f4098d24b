/*
 * Runs due work and sleeps by turns until the given moment.
 */
#include "pc/front_ends/common/real_time_wait.h"

#include <algorithm>

namespace pc {

void wait_in_real_time(HostTime until, const RealTimeWait& steps) {
    for (;;) {
        const HostTime now = steps.now();
        steps.run_due(now);
        if (now >= until) return;
        HostTime wake = until;
        // A deadline already past becomes a sleep of no length.
        if (auto due = steps.next_deadline(); due && *due < wake) wake = std::max(*due, now);
        steps.sleep(now, wake);
    }
}

} // namespace pc
