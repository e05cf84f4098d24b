#include "pc/front_ends/common/leave_by_escape.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace pc {

void LeaveByEscape::request(HostPort& host, HostTime now, int forced_status) {
    if (requests_.request(now) == LeaveRequests::Action::end_now) {
        // The program did not listen.
        std::fflush(stdout);
        std::exit(forced_status);
    }
    if (host.key_is_down(Key::escape)) return;
    host.key(Key::escape, true);
    escape_release_ = now + escape_tap;
}

void LeaveByEscape::take_signals(HostPort& host, HostTime now) {
    if (!leave_signal_waiting()) return;
    LeaveSignals s = take_leave_signals();
    // Two are enough to end the process; more say nothing more.
    for (int i = 0; i < std::min(s.count, 2); ++i) request(host, now, 128 + s.signal);
}

void LeaveByEscape::tick(HostPort& host, HostTime now) {
    if (!escape_release_ || now < *escape_release_) return;
    escape_release_.reset();
    host.key(Key::escape, false);
}

} // namespace pc
