// The host's clock, as the front ends pace and time their events by it: the
// steady clock, which no change of the wall clock moves.
#pragma once
#include <chrono>

namespace pc {

using HostTime = std::chrono::steady_clock::time_point;

inline HostTime host_now() {
    return std::chrono::steady_clock::now();
}

} // namespace pc
