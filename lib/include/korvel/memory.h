/// \file
/// Tracked memory: every block the library hands out is on one list.
///
/// The list runs newest first, so that the exit sequence can release
/// everything with one call and a program that stops with a fatal error leaves
/// nothing behind. Bitmaps and the trig tables are tracked blocks.
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korvel {

/// The two links ahead of the caller's bytes in every block.
///
/// They hold caller addresses, never header addresses.
struct MemBlockHeader {
    void* next; ///< The next older block, or null.
    void* prev; ///< The next newer block, or null.
};

/// The newest live block, or null when none is.
extern void* mem_list;

/// A new tracked block of `size` bytes, not zeroed; null for 0.
///
/// Never null otherwise: when the heap has no room for the block and its
/// header, the program stops with "Memory exhausted.".
void* mem_alloc(uint64_t size);
/// Takes a block from mem_alloc off the list and frees it; null is ignored.
///
/// A pointer that is not a live block from mem_alloc (one freed already, by
/// mem_free or by the exit sequence, or one that never came from mem_alloc)
/// stops the program with "Memory block freed twice or never allocated.";
/// the library keeps its own record of the live blocks, so it tells without
/// reading the freed memory.
void mem_free(void* block);
/// Frees every tracked block, as the exit sequence does; mem_list is null after.
void mem_free_all();
/// 1 if `size` bytes and a header could be had from the heap now, else 0.
///
/// A question only: nothing stays allocated.
int32_t mem_can_alloc(uint64_t size);

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
