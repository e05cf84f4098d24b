// Asking a running program to leave: the window's close button, SIGINT,
// SIGTERM and SIGHUP press Esc on the virtual keyboard, so that the program leaves
// through its own exit path. A second request within two seconds means the
// program did not listen, and ends the process at once.
#pragma once
#include <chrono>
#include <optional>

namespace pc {

class LeaveRequests {
  public:
    using Time = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds patience{2};

    enum class Action { press_escape, end_now };
    Action request(Time now);

  private:
    std::optional<Time> last_;
};

// SIGINT, SIGTERM and SIGHUP become requests taken at the next poll: the handler only
// counts them. If the process has not taken one for two seconds (a program
// busy computing never touches the machine), a further signal has its
// ordinary effect and ends the process.
void catch_leave_signals();

struct LeaveSignals {
    int count = 0;  // signals since the last take
    int signal = 0; // the latest of them
};
// Whether a signal waits; cheap enough for every bus access.
bool leave_signal_waiting();
LeaveSignals take_leave_signals();

} // namespace pc
