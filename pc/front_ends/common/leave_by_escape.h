// What a request to leave does to the machine, in every front end that takes
// such requests (the window's close button, SIGINT and SIGTERM): Esc goes
// down on the virtual keyboard and comes up a moment later, as a quick tap,
// so that the program leaves through its own exit path. A second request
// within LeaveRequests::patience ends the process at once.
#pragma once
#include <chrono>
#include <functional>
#include <optional>

#include "pc/front_ends/common/host_clock.h"
#include "pc/front_ends/common/leave_requests.h"

namespace pc {

class Machine;

class LeaveByEscape {
  public:
    // The Esc that a request presses is released this much later.
    static constexpr std::chrono::milliseconds escape_tap{100};

    // How the front end reaches the virtual keyboard's Esc: whether it is
    // down, and pressing or releasing it (the window, a module of its own,
    // through the calls the machine hands it).
    struct EscapeKey {
        std::function<bool(Machine&)> is_down;
        std::function<void(Machine&, bool down)> set;
    };
    explicit LeaveByEscape(EscapeKey escape) : escape_(std::move(escape)) {}

    // One request at `now`; a second too soon ends the process with
    // `forced_status`, the audit at exit still saying what was left behind.
    void request(Machine& m, HostTime now, int forced_status);
    // The SIGINT and SIGTERM that came since the last call, each a request
    // (catch_leave_signals must have been called).
    void take_signals(Machine& m, HostTime now);
    // Releases Esc when its time has come.
    void tick(Machine& m, HostTime now);
    // When tick has something to do next.
    std::optional<HostTime> deadline() const { return escape_release_; }

  private:
    EscapeKey escape_;
    LeaveRequests requests_;
    std::optional<HostTime> escape_release_;
};

} // namespace pc
