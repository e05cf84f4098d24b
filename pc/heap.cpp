#include "pc/heap.h"

#include <cstdlib>
#include <cstring>

namespace pc {

namespace {
// Each piece carries its size ahead of the bytes handed out, 16 bytes so the
// caller's bytes keep the host's strictest alignment.
constexpr uint64_t prefix = 16;
} // namespace

void* Heap::allocate(uint64_t size) {
    if (size > budget_ - in_use_ || size > budget_) return nullptr;
    void* raw = std::malloc(size_t(size + prefix));
    if (!raw) return nullptr;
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
    std::free(raw);
}

} // namespace pc
