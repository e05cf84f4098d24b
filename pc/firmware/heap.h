// The program's heap, as the DOS extender's run time hands it out: host memory
// within a budget (KORVEL_MEMORY), so that a program runs out of memory where
// it would on the machine it was written for, and never exhausts the host.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "pc/core/journal.h"

namespace pc {

class Heap {
  public:
    Heap(uint64_t budget, Journal& journal) : budget_(budget), journal_(journal) {}
    // The blocks still live go with the heap: a machine taken down (a test's)
    // takes its program's memory with it.
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // Null when the request does not fit in what is left of the budget.
    void* allocate(uint64_t size);
    // Null is ignored; anything that did not come from allocate() is refused
    // (left alone) rather than handed to the host's allocator.
    void release(void* p);

    uint64_t budget() const { return budget_; }
    uint64_t in_use() const { return in_use_; }
    size_t blocks() const { return live_.size(); }
    bool owns(const void* p) const { return live_.count(const_cast<void*>(p)) != 0; }

  private:
    uint64_t budget_;
    Journal& journal_;
    uint64_t in_use_ = 0;
    std::unordered_set<void*> live_; // also keeps every live block reachable for leak checkers
};

} // namespace pc
