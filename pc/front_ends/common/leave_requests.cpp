#include "pc/front_ends/common/leave_requests.h"

#include <atomic>
#include <csignal>
#include <ctime>

namespace pc {

LeaveRequests::Action LeaveRequests::request(Time now) {
    // Requests at 0 s and 1.5 s end the process; at 0 s and 3 s both press Esc, and the later one
    // starts a new window.
    if (last_ && now - *last_ <= patience) {
        last_.reset();
        return Action::end_now;
    }
    last_ = now;
    return Action::press_escape;
}

namespace {

std::atomic<int> waiting_count{0};
std::atomic<int> waiting_signal{0};
std::atomic<long long> first_waiting_ns{0};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long long>::is_always_lock_free,
              "the signal handler may only use lock-free atomics");

long long monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1'000'000'000 + ts.tv_nsec;
}

// Async-signal-safe: atomics, clock_gettime, sigaction and raise only.
void on_leave_signal(int sig) {
    long long now = monotonic_ns();
    if (waiting_count.load() > 0 && now - first_waiting_ns.load() >=
                                        std::chrono::nanoseconds(LeaveRequests::patience).count()) {
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        sigaction(sig, &plain, nullptr);
        // The signal is blocked while its own handler runs, so the raised one takes effect when
        // the handler returns.
        raise(sig);
        return;
    }
    if (waiting_count.load() == 0) first_waiting_ns.store(now);
    waiting_signal.store(sig);
    waiting_count.fetch_add(1);
}

} // namespace

void catch_leave_signals() {
    struct sigaction action {};
    action.sa_handler = on_leave_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A closed terminal's SIGHUP is a request like the others, so that a
    // recording is finished rather than lost. A signal the program was
    // started ignoring (nohup, a shell's background job) stays ignored.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction before {};
        if (sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

bool leave_signal_waiting() {
    return waiting_count.load(std::memory_order_relaxed) != 0;
}

LeaveSignals take_leave_signals() {
    LeaveSignals s;
    s.signal = waiting_signal.load();
    s.count = waiting_count.exchange(0);
    return s;
}

} // namespace pc
