#include "pc/firmware/heap.h"

#include <cstdlib>
#include <cstring>

namespace pc {

namespace {
// Each piece carries its size ahead of the bytes handed out, 16 bytes so the
// caller's bytes keep the host's strictest alignment.
constexpr uint64_t prefix = 16;
} // namespace

Heap::~Heap() {
    for (void* p : live_) std::free(static_cast<char*>(p) - prefix);
}

void* Heap::allocate(uint64_t size) {
    void* raw = size <= budget_ - in_use_ ? std::malloc(size_t(size + prefix)) : nullptr;
    if (!raw) {
        journal_.add(format("heap alloc %llu refused", (unsigned long long)size));
        return nullptr;
    }
    journal_.add(format("heap alloc %llu", (unsigned long long)size));
    std::memcpy(raw, &size, sizeof size);
    void* p = static_cast<char*>(raw) + prefix;
    live_.insert(p);
    in_use_ += size;
    return p;
}

void Heap::release(void* p) {
    if (!p) return;
    auto it = live_.find(p);
    if (it == live_.end()) return;
    live_.erase(it);
    void* raw = static_cast<char*>(p) - prefix;
    uint64_t size;
    std::memcpy(&size, raw, sizeof size);
    in_use_ -= size;
    journal_.add(format("heap free %llu", (unsigned long long)size));
    std::free(raw);
}

} // namespace pc
