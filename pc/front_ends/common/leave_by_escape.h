// What a request to leave does to the machine, in every front end that takes
// such requests (the window's close button, SIGINT, SIGTERM and SIGHUP): Esc goes
// down on the virtual keyboard and comes up a moment later, as a quick tap,
// so that the program leaves through its own exit path. A second request
// within LeaveRequests::patience ends the process at once.
#pragma once
#include <chrono>
#include <optional>

#include "pc/front_ends/common/host_clock.h"
#include "pc/front_ends/common/leave_requests.h"
#include "pc/machine/host_port.h"

namespace pc {

// The Esc goes to the virtual keyboard through the host port directly, past
// the filters of a front end's key chain: it is no key of the host's.
class LeaveByEscape {
  public:
    // The Esc that a request presses is released this much later.
    static constexpr std::chrono::milliseconds escape_tap{100};

    // One request at `now`; a second too soon ends the process with
    // `forced_status`, the audit at exit still saying what was left behind.
    void request(HostPort& host, HostTime now, int forced_status);
    // The leave signals that came since the last call, each a request
    // (catch_leave_signals must have been called).
    void take_signals(HostPort& host, HostTime now);
    // Releases Esc when its time has come.
    void tick(HostPort& host, HostTime now);
    // When tick has something to do next.
    std::optional<HostTime> deadline() const { return escape_release_; }

  private:
    LeaveRequests requests_;
    std::optional<HostTime> escape_release_;
};

} // namespace pc
