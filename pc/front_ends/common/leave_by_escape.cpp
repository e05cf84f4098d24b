#include "pc/front_ends/common/leave_by_escape.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pc {

void LeaveByEscape::request(Machine& m, HostTime now, int forced_status) {
    if (requests_.request(now) == LeaveRequests::Action::end_now) {
        // The program did not listen.
        std::fflush(stdout);
        std::exit(forced_status);
    }
    if (escape_.is_down(m)) return;
    escape_.set(m, true);
    escape_release_ = now + escape_tap;
}

void LeaveByEscape::take_signals(Machine& m, HostTime now) {
    if (!leave_signal_waiting()) return;
    LeaveSignals s = take_leave_signals();
    // Two are enough to end the process; more say nothing more.
    for (int i = 0; i < std::min(s.count, 2); ++i) request(m, now, 128 + s.signal);
}

void LeaveByEscape::tick(Machine& m, HostTime now) {
    if (!escape_release_ || now < *escape_release_) return;
    escape_release_.reset();
    escape_.set(m, false);
}

} // namespace pc
