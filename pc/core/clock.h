// The machine's clock, in picoseconds since the machine was built.
//
// It moves only when the program waits. In virtual time it jumps; in real time
// it is paced to the host's steady clock: a move to a moment the host has not
// reached yet first waits until then, so a program busy-waiting on the machine
// costs the host almost nothing, and a program that falls behind catches up
// moment by moment without ever running ahead of the host by more than a
// wait too short to sleep for (a tenth of a millisecond).
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

namespace pc {

using Picoseconds = int64_t;

class Clock {
  public:
    explicit Clock(bool real_time);

    Picoseconds now() const { return now_; }
    bool real_time() const { return real_; }

    // How far the clock may move without meeting the host: in real time,
    // the host moment to wait for before the clock stands at t, or none when
    // t is not ahead of the host by more than a wait too short to sleep for.
    // The waiting is the caller's (the timebase hands it to the front end,
    // which keeps taking host events meanwhile), and so is the move.
    std::optional<std::chrono::steady_clock::time_point> host_wait_before(Picoseconds t);
    // Moves the clock forward to t (never back). Moments a fraction of a
    // scan line apart are moved to this way alone, each too close to sleep
    // for: the next wait meets the host after them.
    void advance_unpaced(Picoseconds t) {
        if (t > now_) now_ = t;
    }

    // The host moment that machine time t stands for, in real time.
    std::chrono::steady_clock::time_point host_time(Picoseconds t) const {
        return host_origin_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::nanoseconds(t / 1000));
    }

    // The host went on for `gap` while the machine stood still (a page
    // paused by its user): machine time picks up where it stopped, instead of
    // catching up or forgetting the gap.
    void host_stood_still(std::chrono::steady_clock::duration gap) { host_origin_ += gap; }

    // Tests: jump without pacing.
    void set(Picoseconds t) { now_ = t; }

  private:
    bool real_;
    Picoseconds now_ = 0;
    std::chrono::steady_clock::time_point host_origin_;
};

} // namespace pc
