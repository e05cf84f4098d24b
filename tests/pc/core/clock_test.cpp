#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "pc/core/clock.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

constexpr pc::Picoseconds one_millisecond = 1'000'000'000;

// A paused page: the host's hour went by while the machine stood still, so
// the machine's next millisecond is paced an hour later than it would have
// been, and is neither raced through nor dropped.
TEST(Clock, AfterTheHostStoodStillTheMachinePacesFromWhereItStopped) {
    pc::Clock clock(true);
    const auto before = clock.host_time(one_millisecond);

    clock.host_stood_still(1h);
    EXPECT_EQ(clock.host_time(one_millisecond) - before, 1h);
    const std::optional<steady_clock::time_point> wait = clock.host_wait_before(one_millisecond);
    ASSERT_TRUE(wait);
    EXPECT_EQ(*wait, before + 1h);
}

} // namespace
