// A chronological record of the services the program called: real-mode
// interrupts, DPMI functions, heap traffic. Tests read it to check what a
// program asked of the machine, and in which order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class Journal {
  public:
    // Long runs keep the beginning, which is what tests look at.
    static constexpr size_t capacity = 1 << 16;

    void add(std::string entry) {
        if (entries_.size() < capacity)
            entries_.push_back(std::move(entry));
        else
            ++dropped_;
    }
    const std::vector<std::string>& entries() const { return entries_; }
    size_t dropped() const { return dropped_; }
    void clear() {
        entries_.clear();
        dropped_ = 0;
    }

  private:
    std::vector<std::string> entries_;
    size_t dropped_ = 0;
};

// printf-style formatting for journal lines.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace pc
