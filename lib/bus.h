// The library's own path to the machine: the platform operations that the
// drawing and interrupt routines make in their inner loops, inline, so that
// a Map Mask write or a row of plane stores costs what the machine's bus
// costs and no call. Private to the library's sources: a program reaches
// the same operations through <korvel/platform.h>, out of line, and never
// sees the machine. Each does exactly what the public operation of the same
// name does (lib/platform.cpp defines those with these).
#pragma once
#include <cstddef>
#include <cstdint>

#include <korvel/platform.h>

#include "pc/machine/client_port.h"
#include "platform/dpmi.h"

namespace korvel::bus {

// What the program reaches of the machine it runs on.
[[gnu::always_inline]] inline pc::ClientPort& machine() {
    return pc::ClientPort::current();
}

// A far jump from an interrupt routine to the vector's previous owner,
// inline so that it becomes part of the routine that jumps.
inline void jump_to(platform::FarPtr target) {
    machine().invoke(target);
}

// --- memory -----------------------------------------------------------------

// Byte and 32-bit accesses through a selector. Offsets are linear addresses
// within the first megabyte for the conventional selector; no offset, however
// wrong, reaches memory outside the machine.
[[gnu::always_inline]] inline uint8_t peek8(uint16_t /*selector*/, uint32_t offset) {
    return machine().read8(offset);
}
[[gnu::always_inline]] inline void poke8(uint16_t /*selector*/, uint32_t offset, uint8_t v) {
    machine().write8(offset, v);
}
inline uint32_t peek32(uint16_t sel, uint32_t offset) {
    return uint32_t(peek8(sel, offset)) | uint32_t(peek8(sel, offset + 1)) << 8 |
           uint32_t(peek8(sel, offset + 2)) << 16 | uint32_t(peek8(sel, offset + 3)) << 24;
}
inline void poke32(uint16_t sel, uint32_t offset, uint32_t v) {
    poke8(sel, offset, uint8_t(v));
    poke8(sel, offset + 1, uint8_t(v >> 8));
    poke8(sel, offset + 2, uint8_t(v >> 16));
    poke8(sel, offset + 3, uint8_t(v >> 24));
}

// Block stores through a selector, for the inner loops of drawing. Each does
// exactly what the run of single stores it stands for would do (the Map Mask
// and chaining in force, the window's edges), in one block where it can.
//
// `count` bytes of value v from `offset` upward.
[[gnu::always_inline]] inline void fill8(uint16_t /*selector*/, uint32_t offset, uint8_t v,
                                         uint32_t count) {
    machine().fill8(offset, v, count);
}
[[gnu::always_inline]] inline void fill32(uint16_t sel, uint32_t offset, uint32_t v,
                                          uint32_t count) {
    // The drawing routines store one colour in all four bytes: a byte fill.
    if (v == (v & 0xFFu) * 0x01010101u)
        machine().fill8(offset, uint8_t(v), uint64_t(count) * 4);
    else
        for (uint32_t i = 0; i < count; ++i) poke32(sel, offset + 4 * i, v);
}
// `count` bytes taken from every `step`th byte of src, stored at consecutive
// offsets from `offset`.
[[gnu::always_inline]] inline void copy_strided(uint16_t /*selector*/, uint32_t offset,
                                                const uint8_t* src, size_t step, uint32_t count) {
    machine().store_strided(offset, src, step, count, false);
}
// The same, except that a source byte of 0 is not stored: its destination
// byte is passed over and keeps what it held.
[[gnu::always_inline]] inline void copy_strided_nonzero(uint16_t /*selector*/, uint32_t offset,
                                                        const uint8_t* src, size_t step,
                                                        uint32_t count) {
    machine().store_strided(offset, src, step, count, true);
}
// copy_strided for `rows` rows, one after the other: row r goes to
// offset + r * pitch and is taken from src + r * src_pitch.
[[gnu::always_inline]] inline void copy_strided_rows(uint16_t /*selector*/, uint32_t offset,
                                                     uint32_t pitch, const uint8_t* src,
                                                     size_t step, size_t src_pitch, uint32_t count,
                                                     uint32_t rows) {
    machine().store_strided_rows(offset, pitch, src, step, src_pitch, count, rows, false);
}
// copy_strided_nonzero for `rows` rows, likewise.
[[gnu::always_inline]] inline void copy_strided_rows_nonzero(uint16_t /*selector*/, uint32_t offset,
                                                             uint32_t pitch, const uint8_t* src,
                                                             size_t step, size_t src_pitch,
                                                             uint32_t count, uint32_t rows) {
    machine().store_strided_rows(offset, pitch, src, step, src_pitch, count, rows, true);
}

// --- ports ------------------------------------------------------------------

[[gnu::always_inline]] inline uint8_t in8(uint16_t port) {
    return machine().in8(port);
}
[[gnu::always_inline]] inline void out8(uint16_t port, uint8_t v) {
    machine().out8(port, v);
}
// A 16-bit output to an index/data pair: index in the low byte to `port`,
// value in the high byte to `port` + 1.
[[gnu::always_inline]] inline void out16(uint16_t port, uint16_t v) {
    machine().out16(port, v);
}
} // namespace korvel::bus
