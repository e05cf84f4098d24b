// Waiting in a test for something another process does: a window to open,
// a file to grow.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace test {

// Repeats `check` until it holds, at most `seconds`.
inline bool eventually(const std::function<bool()>& check, double seconds) {
    auto give_up =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(int64_t(seconds * 1000));
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace test
