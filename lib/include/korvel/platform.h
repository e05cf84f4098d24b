/// @file
/// Platform access: the DPMI host, the real-mode services behind it (video
/// BIOS, DOS, BIOS equipment list, mouse driver) and the PC hardware (ports,
/// video memory, the BIOS data area), as a 32-bit protected-mode DOS program
/// reaches them. korvel's own routines use these operations; a program uses
/// them for whatever korvel does not do for it, such as reading the DOS clock
/// or programming a VGA register of its own.
///
/// Every operation touches the machine: interrupts that are due (a key, a
/// mouse event) are delivered at it, and a window takes its events. No
/// address or offset, however wrong, reaches memory outside the machine.
#pragma once
#include <cstddef>
#include <cstdint>

#include <korvel/platform_records.h>

#pragma GCC visibility push(default)
namespace korvel {

/// The operations and records of the platform the library runs on.
namespace platform {

/// @name Real-mode services
/// @{

/// DPMI 0x0300: the real-mode software interrupt `number` with the registers
/// of `regs`; the registers it returns are written back into `regs`. The
/// machine answers interrupts 0x10 (video BIOS: modes 0x03, 0x01, 0x13),
/// 0x11 (equipment word), 0x21 function 0x2C (time of day) and 0x33 (mouse
/// driver); others return the registers unchanged.
void real_mode_interrupt(uint8_t number, RealModeRegs& regs);
/// @}

/// @name DPMI services
/// @{

/// DPMI 0x0600: locks `length` bytes from the linear address; false when
/// the host refuses (carry set).
bool lock_linear_region(uint32_t linear, uint32_t length);
/// DPMI 0x0601: unlocks what lock_linear_region locked; false when the host
/// refuses.
bool unlock_linear_region(uint32_t linear, uint32_t length);
/// DPMI 0x0204: the protected-mode interrupt vector `vector` as it is now.
FarPtr get_protected_vector(uint8_t vector);
/// DPMI 0x0205: points `vector` at `handler`; false when the host refuses.
bool set_protected_vector(uint8_t vector, FarPtr handler);
/// DPMI 0x0006: the base linear address of a segment, 0 for an unknown
/// selector.
uint32_t segment_base(uint16_t selector);
/// Locks a data region given by a program address and a length: the segment
/// base through 0x0006, then 0x0600. False when the host refuses.
bool lock_region(const void* start, size_t length);
/// Unlocks what lock_region locked (0x0006, then 0x0601).
bool unlock_region(const void* start, size_t length);
/// Locks the code from `start` up to `end`, two places in the program's code
/// (see code_address). False when the host refuses, and when `end` does not
/// lie after `start`.
bool lock_code(const void* start, const void* end);
/// Unlocks what lock_code locked.
bool unlock_code(const void* start, const void* end);
/// Where a routine's code starts, for the code locks.
template <typename R, typename... Args> const void* code_address(R (*routine)(Args...)) {
    return reinterpret_cast<const void*>(routine);
}
/// DPMI 0x0303: a real-mode callback of the far-return kind: when real-mode
/// code (the mouse driver) calls `address`, the host fills `regs` with the
/// caller's registers and calls `routine` with it. False, and `address`
/// untouched, when the host has no callback left to give.
bool allocate_real_mode_callback(CallbackRoutine routine, RealModeRegs* regs, RealPtr& address);
/// DPMI 0x0304: gives a callback back; false when `address` names none.
bool free_real_mode_callback(RealPtr address);

/// The linear address at which the program's segments start.
uint32_t program_base_address();
/// The selector of the program's code segment.
uint16_t code_selector();
/// A data selector for the program's data that an interrupt routine can use.
uint16_t interrupt_data_selector();
/// The offset of a program object within the program's segments.
uint32_t program_offset(const void* p);
/// The offset of a routine within the program's code segment, where an
/// interrupt vector can name it.
uint32_t code_offset(InterruptRoutine routine);
/// Passes control to the code at `target`, as a far jump from an interrupt
/// routine to the vector's previous owner.
void jump_to(FarPtr target);
/// @}

/// @name Memory
/// @{

/// A selector whose offsets are the linear addresses of the first megabyte:
/// the VGA window at 0xA0000, the BIOS data area at 0x400.
uint16_t conventional_selector();
/// The byte at `offset` through `selector` (offsets are linear addresses of
/// the first megabyte for the conventional selector, wrapped into it).
uint8_t peek8(uint16_t selector, uint32_t offset);
/// Stores a byte at `offset`; in the VGA window it goes to the planes the
/// Map Mask (or chain-4) selects.
void poke8(uint16_t selector, uint32_t offset, uint8_t value);
/// The little-endian 32-bit value at `offset`: four byte reads, lowest first.
uint32_t peek32(uint16_t selector, uint32_t offset);
/// Stores a little-endian 32-bit value: four byte stores, lowest first.
void poke32(uint16_t selector, uint32_t offset, uint32_t value);
/// `count` stores of the byte `value` from `offset` upward.
void fill8(uint16_t selector, uint32_t offset, uint8_t value, uint32_t count);
/// `count` 32-bit stores of `value` from `offset` upward.
void fill32(uint16_t selector, uint32_t offset, uint32_t value, uint32_t count);
/// Stores `count` bytes, taken from every `step`th byte of `src`, at
/// consecutive offsets from `offset`.
void copy_strided(uint16_t selector, uint32_t offset, const uint8_t* src, size_t step,
                  uint32_t count);
/// The same, except that a source byte of 0 is not stored: its destination
/// keeps what it held (colour 0 is transparent).
void copy_strided_nonzero(uint16_t selector, uint32_t offset, const uint8_t* src, size_t step,
                          uint32_t count);
/// copy_strided for `rows` rows: row r goes to offset + r * pitch and is taken
/// from src + r * src_pitch.
void copy_strided_rows(uint16_t selector, uint32_t offset, uint32_t pitch, const uint8_t* src,
                       size_t step, size_t src_pitch, uint32_t count, uint32_t rows);
/// copy_strided_nonzero for `rows` rows, likewise.
void copy_strided_rows_nonzero(uint16_t selector, uint32_t offset, uint32_t pitch,
                               const uint8_t* src, size_t step, size_t src_pitch, uint32_t count,
                               uint32_t rows);
/// The DOS extender's heap: `size` bytes, or null when the budget of the
/// machine (the KORVEL_MEMORY setting) is exhausted.
void* heap_allocate(uint64_t size);
/// Gives back a block from heap_allocate; null is ignored.
void heap_release(void* block);
/// @}

/// @name Ports
/// @{

/// An 8-bit read of `port`.
uint8_t in8(uint16_t port);
/// An 8-bit write of `value` to `port`.
void out8(uint16_t port, uint8_t value);
/// A 16-bit write to an index/data pair: the index in the low byte to
/// `port`, the value in the high byte to `port` + 1, as one bus access.
void out16(uint16_t port, uint16_t value);
/// `n` successive reads of `port` into `dst`.
void in_block8(uint16_t port, uint8_t* dst, size_t n);
/// `n` successive byte writes of `src` to `port`.
void out_block8(uint16_t port, const uint8_t* src, size_t n);
/// `n` successive 16-bit writes of `src` to the pair at `port` (see out16).
void out_block16(uint16_t port, const uint16_t* src, size_t n);
/// @}

} // namespace platform

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
