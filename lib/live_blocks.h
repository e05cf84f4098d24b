// The library's own record of which tracked blocks are live, beside the list
// a program can see (mem_list). A block's header lies in the block itself, so
// once the block is freed its header is freed memory: whether a pointer is a
// live block can only be told from a record kept outside the blocks.
#pragma once

namespace korvel::live_blocks {

// Whether `block` is a caller address that mem_alloc handed out and neither
// mem_free nor mem_free_all has released since.
bool contains(const void* block);

} // namespace korvel::live_blocks
