#include <korvel/memory.h>

#include "lib/bus.h"
#include <korvel/error.h>

namespace korvel {

void* mem_list = nullptr;

namespace {

MemBlockHeader* header_of(void* block) {
    return static_cast<MemBlockHeader*>(block) - 1;
}

// Size plus header, or 0 when that cannot be represented (so the heap refuses it).
uint64_t with_header(uint64_t size) {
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
    return block;
}

void mem_free(void* block) {
    if (!block) return;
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
}

int32_t mem_can_alloc(uint64_t size) {
    void* probe = platform::heap_allocate(with_header(size));
    if (!probe) return 0;
    platform::heap_release(probe);
    return 1;
}

} // namespace korvel
