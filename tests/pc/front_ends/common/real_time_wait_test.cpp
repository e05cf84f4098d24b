// The real-time wait of the front ends, on a clock of the test's own: it
// sleeps towards the earlier of the moment and the next deadline, never into
// the past, and runs what is due on the way and at the end.
#include <gtest/gtest.h>

#include <vector>

#include "pc/front_ends/common/real_time_wait.h"

namespace {

using namespace std::chrono_literals;

const pc::HostTime start = pc::HostTime{} + 1h;

struct FakeHost {
    pc::HostTime now = start;
    std::vector<pc::HostTime> deadlines; // falling due in order
    std::vector<std::chrono::milliseconds> sleeps, runs;
    // How far a sleep gets before something wakes it; none: all the way.
    std::vector<std::chrono::milliseconds> woken_after;
    // Whether running what is due takes its deadline away; otherwise it goes
    // only once slept past (a timer the run leaves for later).
    bool run_clears_deadlines = true;

    void clear_deadlines_to(pc::HostTime t) {
        while (!deadlines.empty() && deadlines.front() <= t) deadlines.erase(deadlines.begin());
    }

    pc::RealTimeWait steps() {
        pc::RealTimeWait w;
        w.now = [this] { return now; };
        w.run_due = [this](pc::HostTime t) {
            runs.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(t - start));
            if (run_clears_deadlines) clear_deadlines_to(t);
        };
        w.next_deadline = [this]() -> std::optional<pc::HostTime> {
            if (deadlines.empty()) return std::nullopt;
            return deadlines.front();
        };
        w.sleep = [this](pc::HostTime from, pc::HostTime wake) {
            sleeps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(wake - from));
            pc::HostTime to = wake;
            if (!woken_after.empty()) {
                to = std::min(wake, from + woken_after.front());
                woken_after.erase(woken_after.begin());
            }
            now = to;
            clear_deadlines_to(now);
        };
        return w;
    }
};

TEST(RealTimeWait, SleepsToEachDeadlineOnTheWayThenToTheMoment) {
    FakeHost host;
    host.deadlines = {start + 3ms, start + 20ms};
    pc::wait_in_real_time(start + 10ms, host.steps());
    EXPECT_EQ(host.sleeps, (std::vector<std::chrono::milliseconds>{3ms, 7ms}));
    EXPECT_EQ(host.runs, (std::vector<std::chrono::milliseconds>{0ms, 3ms, 10ms}));
    EXPECT_EQ(host.now, start + 10ms);
}

TEST(RealTimeWait, AnOverdueDeadlineIsNoSleepIntoThePastAndAMomentPassedReturnsAtOnce) {
    FakeHost late;
    late.now = start + 5ms;
    late.deadlines = {start + 1ms};
    late.run_clears_deadlines = false;
    pc::wait_in_real_time(start + 8ms, late.steps());
    EXPECT_EQ(late.sleeps, (std::vector<std::chrono::milliseconds>{0ms, 3ms}));
    EXPECT_EQ(late.runs, (std::vector<std::chrono::milliseconds>{5ms, 5ms, 8ms}));

    FakeHost behind;
    behind.now = start + 5ms;
    pc::wait_in_real_time(start, behind.steps());
    EXPECT_TRUE(behind.sleeps.empty());
    EXPECT_EQ(behind.runs, (std::vector<std::chrono::milliseconds>{5ms}));
}

TEST(RealTimeWait, ASleepCutShortByAnEventSleepsAgainForTheRest) {
    FakeHost host;
    host.woken_after = {2ms, 0ms};
    pc::wait_in_real_time(start + 10ms, host.steps());
    EXPECT_EQ(host.sleeps, (std::vector<std::chrono::milliseconds>{10ms, 8ms, 8ms}));
    EXPECT_EQ(host.now, start + 10ms);
}

} // namespace
