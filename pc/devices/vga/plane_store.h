// Every fourth byte of a source, stored contiguously: how one plane's share
// of a row of linear pixels reaches an unchained plane. The bitmap routines
// spend their time here, so it uses the widest vector unit the host has.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

// For each of `rows` rows: to[i] = from[4 * i] for i < count, then `to` moves
// on by to_pitch and `from` by from_pitch. With skip_zero a source byte of 0
// leaves its destination byte as it was. Reads no source byte outside
// from[0 .. 4 * (count - 1)] of each row. Source and destination must not
// overlap.
//
// `unit` is for the tests, which run every form the host has.
enum class VectorUnit { widest, sse2, none };
void gather_every_fourth(uint8_t* to, size_t to_pitch, const uint8_t* from, size_t from_pitch,
                         uint32_t count, uint32_t rows, bool skip_zero,
                         VectorUnit unit = VectorUnit::widest);

} // namespace pc
