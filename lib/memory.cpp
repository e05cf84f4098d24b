#include <korvel/memory.h>

#include <unordered_set>

#include "lib/bus.h"
#include "lib/fresh_state.h"
#include "lib/live_blocks.h"
#include <korvel/error.h>

namespace korvel {

void* mem_list = nullptr;

namespace {

// Every live block's caller address. Made on first use and never destroyed,
// so that blocks allocated by a program's static constructors, and the exit
// sequence run from a fatal error during static destruction, find it there.
std::unordered_set<const void*>& live() {
    static auto* blocks = new std::unordered_set<const void*>;
    return *blocks;
}

constexpr char not_live_message[] = "Memory block freed twice or never allocated.";

MemBlockHeader* header_of(void* block) {
    return static_cast<MemBlockHeader*>(block) - 1;
}

// Size plus header, or 0 when that cannot be represented (so the heap refuses it).
uint64_t with_header(uint64_t size) {
    // Saturates, because a wrapped sum would turn a huge request into a tiny one.
    return size > UINT64_MAX - sizeof(MemBlockHeader) ? UINT64_MAX : size + sizeof(MemBlockHeader);
}

} // namespace

void* mem_alloc(uint64_t size) {
    if (size == 0) return nullptr;
    void* piece = platform::heap_allocate(with_header(size));
    if (!piece) fatal_error("Memory exhausted.");
    auto* header = static_cast<MemBlockHeader*>(piece);
    void* block = header + 1;
    if (mem_list) header_of(mem_list)->prev = block;
    header->prev = nullptr;
    header->next = mem_list;
    mem_list = block;
    live().insert(block);
    return block;
}

void mem_free(void* block) {
    if (!block) return;
    // Checked before the header is read: the header of a block freed already
    // is freed memory, and a pointer that never was a block has none.
    if (live().erase(block) == 0) fatal_error(not_live_message);
    MemBlockHeader* h = header_of(block);
    if (h->next) header_of(h->next)->prev = h->prev;
    if (h->prev)
        header_of(h->prev)->next = h->next;
    else
        mem_list = h->next;
    platform::heap_release(h);
}

void mem_free_all() {
    while (mem_list) {
        MemBlockHeader* h = header_of(mem_list);
        mem_list = h->next;
        platform::heap_release(h);
    }
    live().clear();
}

namespace live_blocks {

bool contains(const void* block) {
    return live().count(block) != 0;
}

} // namespace live_blocks

int32_t mem_can_alloc(uint64_t size) {
    void* probe = platform::heap_allocate(with_header(size));
    if (!probe) return 0;
    platform::heap_release(probe);
    return 1;
}

void fresh::reset_memory() {
    live().clear();
}

} // namespace korvel
