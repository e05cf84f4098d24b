// The program's time with the window: its bus accesses, where host events
// are taken every few milliseconds, and its waits in real time for the
// retrace, where they are taken as they come, and what falls due on the way
// (held-back keys, the leave requests' Esc) is run on time.
#include <SDL.h>
#include <chrono>
#include <poll.h>
#include <thread>

#include "pc/front_ends/common/real_time_wait.h"
#include "pc/front_ends/window/window.h"

namespace pc {

namespace {

using namespace std::chrono_literals;

// Host events are taken at bus accesses no more often than this; a program
// waiting for the retrace takes them as they come.
constexpr auto pump_interval = 4ms;

} // namespace

void Window::run_timers(Time now) {
    if (host()) leave_.take_signals(*host(), now);
    keys_.tick(now);
    if (host()) leave_.tick(*host(), now);
}

std::optional<Window::Time> Window::next_deadline() const {
    std::optional<Time> d;
    for (std::optional<Time> t : {keys_.deadline(), leave_.deadline()})
        if (t && (!d || *t < *d)) d = t;
    return d;
}

void Window::poll() {
    // Called at every bus access, before the access: a safe point to stop.
    if (failure_) stop_if_failed();
    // Most calls only count.
    if ((++polls_ & 63) != 0) return;
    Time now = host_now();
    if (leave_signal_waiting()) run_timers(now);
    if (now - last_pump_ < pump_interval) return;
    last_pump_ = now;
    pump();
    run_timers(now);
}

void Window::wait_until(Time until) {
    if (graphics_ && !window_ && !failure_ && frames_shown_ == 0) open_ahead();
    RealTimeWait steps;
    steps.run_due = [&](Time now) { run_timers(now); };
    steps.next_deadline = [this] { return next_deadline(); };
    steps.sleep = [&](Time now, Time wake) {
        if (!window_) {
            std::this_thread::sleep_until(wake);
            return;
        }
        if (connection_ >= 0) {
            // One wait for both: the moment, to the nanosecond, and the
            // display connection, whose events are taken as they come. What
            // the connection may already have brought is taken first: it
            // would not wake the wait. A picture that stands sends nothing,
            // and its waits are the wait alone.
            if (events_may_wait_unseen_) pump();
            Time after = host_now();
            if (after < wake) {
                auto ns =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(wake - after).count();
                timespec timeout{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
                pollfd connection{connection_, POLLIN, 0};
                if (ppoll(&connection, 1, &timeout, nullptr) > 0) pump();
            }
            last_pump_ = host_now();
            return;
        }
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        if (ms < 1) {
            std::this_thread::sleep_until(wake);
            return;
        }
        // Whole milliseconds with the window's events; the rest by a
        // precise sleep, so that the retrace is met on time.
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, int(ms))) {
            handle(e);
            pump();
        }
        last_pump_ = host_now();
    };
    wait_in_real_time(until, steps);
}

} // namespace pc
