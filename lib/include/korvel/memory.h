// Tracked memory: every block the library hands out is on one list, newest
// first, so that the exit sequence can release everything with one call.
#pragma once
#include <cstdint>

// The two links ahead of the caller's bytes in every block. They hold caller
// addresses, never header addresses.
struct MemBlockHeader {
    void* next; // the next older block, or null
    void* prev; // the next newer block, or null
};

// The newest live block, or null.
extern void* mem_list;

// A new block of `size` bytes, not zeroed; null for 0. Never null otherwise:
// when the heap has no room the program stops with "Memory exhausted.".
void* mem_alloc(uint64_t size);
void mem_free(void* block);
void mem_free_all();
// 1 if `size` bytes and a header could be had from the heap now, else 0.
int32_t mem_can_alloc(uint64_t size);
