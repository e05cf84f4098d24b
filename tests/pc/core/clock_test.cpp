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
    std::optional<steady_clock::time_point> waited_for;
    clock.set_host_wait([&](steady_clock::time_point until) { waited_for = until; });
    const auto before = clock.host_time(one_millisecond);

    clock.host_stood_still(1h);
    EXPECT_EQ(clock.host_time(one_millisecond) - before, 1h);
    clock.advance_to(one_millisecond);
    ASSERT_TRUE(waited_for);
    EXPECT_EQ(*waited_for, before + 1h);
    EXPECT_EQ(clock.now(), one_millisecond);
}

} // namespace
