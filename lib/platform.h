// Platform access: the DPMI host, the real-mode services behind it and the PC
// hardware, as the rest of the library reaches them. This is the one place
// where the library touches the machine.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/machine/machine.h"
#include "pc/core/cpu.h"

namespace platform {

// The DPMI 0.9 real-mode call structure.
using RealModeRegs = pc::RealModeRegs;
// selector:offset of protected-mode code, as an interrupt vector holds it.
using FarPtr = pc::FarPtr;
// segment:offset of real-mode code.
using RealPtr = pc::RealPtr;
using InterruptRoutine = pc::InterruptRoutine;
using CallbackRoutine = pc::CallbackRoutine;

inline pc::Machine& machine() { return pc::Machine::get(); }

// --- real-mode services ---------------------------------------------------

// DPMI 0x0300: a real-mode software interrupt; the registers it returns are
// written back into `regs`.
void real_mode_interrupt(uint8_t number, RealModeRegs& regs);

// --- DPMI -----------------------------------------------------------------

// 0x0600 / 0x0601: lock / unlock a linear region; false when the host refuses
// (carry set).
bool lock_linear_region(uint32_t linear, uint32_t length);
bool unlock_linear_region(uint32_t linear, uint32_t length);
// 0x0204 / 0x0205: get / set a protected-mode interrupt vector; set returns
// false when the host refuses.
FarPtr get_protected_vector(uint8_t vector);
bool set_protected_vector(uint8_t vector, FarPtr handler);
// 0x0006: the base linear address of a segment (0 for an unknown selector).
uint32_t segment_base(uint16_t selector);
// Locks / unlocks a data region given by a program address and a length: the
// segment base through 0x0006, then 0x0600 / 0x0601. The outcome is returned
// for callers that want it.
bool lock_region(const void* start, size_t length);
bool unlock_region(const void* start, size_t length);
// The same for the code from `start` up to `end`, two places in the program's
// code (see code_address). False also when `end` does not lie after `start`.
bool lock_code(const void* start, const void* end);
bool unlock_code(const void* start, const void* end);
// Where a routine's code starts, for the code locks.
template <typename R, typename... Args> const void* code_address(R (*routine)(Args...)) {
    return reinterpret_cast<const void*>(routine);
}
// 0x0303 / 0x0304: a real-mode callback of the far-return kind that calls
// `routine` with `regs` filled from the caller's registers. False when none
// could be allocated.
bool allocate_real_mode_callback(CallbackRoutine routine, RealModeRegs* regs, RealPtr& address);
bool free_real_mode_callback(RealPtr address);

// The program's segments.
uint32_t program_base_address();
uint16_t code_selector();
uint16_t interrupt_data_selector();
// The offset of a program object within the program's segments.
uint32_t program_offset(const void* p);
// The offset of a routine within the program's code segment, where an
// interrupt vector can name it.
uint32_t code_offset(InterruptRoutine routine);
// Passes control to the code at `target`, as a far jump from an interrupt
// routine to the vector's previous owner. Inline, like the port accesses, so
// that it becomes part of the routine that jumps.
inline void jump_to(FarPtr target) { machine().invoke(target); }

// --- memory -----------------------------------------------------------------

// A selector whose offsets are the linear addresses of the first megabyte.
uint16_t conventional_selector();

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
// `count` 32-bit stores of v from `offset` upward.
void fill32_words(uint16_t sel, uint32_t offset, uint32_t v, uint32_t count);
[[gnu::always_inline]] inline void fill32(uint16_t sel, uint32_t offset, uint32_t v,
                                          uint32_t count) {
    // The drawing routines store one colour in all four bytes: a byte fill.
    if (v == (v & 0xFFu) * 0x01010101u)
        machine().fill8(offset, uint8_t(v), uint64_t(count) * 4);
    else
        fill32_words(sel, offset, v, count);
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

// The heap the DOS extender's run time hands out (null when it is exhausted).
void* heap_allocate(uint64_t size);
void heap_release(void* block);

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
// String input and output: n successive accesses to the same port.
void in_block8(uint16_t port, uint8_t* dst, size_t n);
void out_block8(uint16_t port, const uint8_t* src, size_t n);
void out_block16(uint16_t port, const uint16_t* src, size_t n);

} // namespace platform
