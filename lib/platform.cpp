// The platform operations out of line, as programs call them, on the machine.
#include <korvel/platform.h>

#include "lib/bus.h"

namespace korvel::platform {

using bus::machine;

// The caller's own regs goes to the machine by reference, so it is both input and result:
// has_coprocessor reads AX from the structure it passed in.
void real_mode_interrupt(uint8_t number, RealModeRegs& regs) {
    machine().real_mode_interrupt(number, regs);
}

// touch() comes before the request itself, an order the DPMI and heap calls in this group all
// keep.
bool lock_linear_region(uint32_t linear, uint32_t length) {
    machine().touch();
    return machine().lock_linear_region(linear, length);
}

bool unlock_linear_region(uint32_t linear, uint32_t length) {
    machine().touch();
    return machine().unlock_linear_region(linear, length);
}

FarPtr get_protected_vector(uint8_t vector) {
    machine().touch();
    return machine().get_protected_mode_vector(vector);
}

bool set_protected_vector(uint8_t vector, FarPtr handler) {
    machine().touch();
    return machine().set_protected_mode_vector(vector, handler);
}

// An unknown selector gives 0, which a caller cannot tell from a segment that really starts at
// linear address 0.
uint32_t segment_base(uint16_t selector) {
    machine().touch();
    return machine().segment_base(selector).value_or(0);
}

namespace {

struct Region {
    uint32_t linear, length;
};

// The host locks linear addresses, so the object's offset within the program is added to the base
// of the data segment.
Region data_region(const void* start, size_t length) {
    return {segment_base(interrupt_data_selector()) + program_offset(start), uint32_t(length)};
}

// Code laid out backwards from what the caller expected comes out empty,
// which the host refuses, instead of wrapping round to a huge length.
Region code_region(const void* start, const void* end) {
    // The addresses are compared as integers because C++ defines no order between pointers to
    // unrelated routines. From 0x1000 to 0x1040 the length is 0x40; with the two swapped it is 0,
    // where a plain 32-bit subtraction would give 0xFFFFFFC0.
    auto from = reinterpret_cast<uintptr_t>(start), to = reinterpret_cast<uintptr_t>(end);
    return {segment_base(code_selector()) + program_offset(start),
            to > from ? uint32_t(to - from) : 0};
}

} // namespace

// No record of the region is kept here: unlock_region works it out afresh, so it needs the same
// start and length to name the same bytes.
bool lock_region(const void* start, size_t length) {
    Region r = data_region(start, length);
    return lock_linear_region(r.linear, r.length);
}

bool unlock_region(const void* start, size_t length) {
    Region r = data_region(start, length);
    return unlock_linear_region(r.linear, r.length);
}

// The byte at end is not part of the region, so end can be the start of whatever follows the code
// to be locked.
bool lock_code(const void* start, const void* end) {
    Region r = code_region(start, end);
    return lock_linear_region(r.linear, r.length);
}

bool unlock_code(const void* start, const void* end) {
    Region r = code_region(start, end);
    return unlock_linear_region(r.linear, r.length);
}

// The routine is first turned into a selector:offset address in the program's code segment. On
// failure address keeps what it held, so it may be used only after a true result.
bool allocate_real_mode_callback(CallbackRoutine routine, RealModeRegs* regs, RealPtr& address) {
    pc::ClientPort& m = machine();
    m.touch();
    auto at = m.allocate_real_mode_callback(m.code_address(code_selector(), routine), regs);
    if (!at) return false;
    address = *at;
    return true;
}

bool free_real_mode_callback(RealPtr address) {
    machine().touch();
    return machine().free_real_mode_callback(address);
}

uint32_t program_base_address() {
    return pc::program_base;
}
uint16_t code_selector() {
    return pc::selectors::program_code;
}
uint16_t interrupt_data_selector() {
    return pc::selectors::program_data;
}
uint16_t conventional_selector() {
    return pc::selectors::conventional;
}

uint32_t program_offset(const void* p) {
    return machine().program_offset(p);
}

// Only the offset is returned; paired with code_selector() it makes the FarPtr that
// set_protected_vector takes.
uint32_t code_offset(InterruptRoutine routine) {
    return machine().code_address(code_selector(), routine).offset;
}

void jump_to(FarPtr target) {
    bus::jump_to(target);
}

uint8_t peek8(uint16_t selector, uint32_t offset) {
    return bus::peek8(selector, offset);
}
void poke8(uint16_t selector, uint32_t offset, uint8_t value) {
    bus::poke8(selector, offset, value);
}
uint32_t peek32(uint16_t selector, uint32_t offset) {
    return bus::peek32(selector, offset);
}
void poke32(uint16_t selector, uint32_t offset, uint32_t value) {
    bus::poke32(selector, offset, value);
}
void fill8(uint16_t selector, uint32_t offset, uint8_t value, uint32_t count) {
    bus::fill8(selector, offset, value, count);
}
// count is in 32-bit stores, not bytes: a count of 4 covers the same 16 bytes as fill8 with a
// count of 16.
void fill32(uint16_t selector, uint32_t offset, uint32_t value, uint32_t count) {
    bus::fill32(selector, offset, value, count);
}
// With step 4 and count 3, src[0], src[4] and src[8] go to offset, offset + 1 and offset + 2, so
// src must reach (count - 1) * step + 1 bytes.
void copy_strided(uint16_t selector, uint32_t offset, const uint8_t* src, size_t step,
                  uint32_t count) {
    bus::copy_strided(selector, offset, src, step, count);
}
void copy_strided_nonzero(uint16_t selector, uint32_t offset, const uint8_t* src, size_t step,
                          uint32_t count) {
    bus::copy_strided_nonzero(selector, offset, src, step, count);
}
// The two pitches are independent: with pitch 80 and src_pitch 320, row 2 goes to offset + 160 and
// is read from src + 640.
void copy_strided_rows(uint16_t selector, uint32_t offset, uint32_t pitch, const uint8_t* src,
                       size_t step, size_t src_pitch, uint32_t count, uint32_t rows) {
    bus::copy_strided_rows(selector, offset, pitch, src, step, src_pitch, count, rows);
}
void copy_strided_rows_nonzero(uint16_t selector, uint32_t offset, uint32_t pitch,
                               const uint8_t* src, size_t step, size_t src_pitch, uint32_t count,
                               uint32_t rows) {
    bus::copy_strided_rows_nonzero(selector, offset, pitch, src, step, src_pitch, count, rows);
}

void* heap_allocate(uint64_t size) {
    machine().touch();
    return machine().heap_allocate(size);
}

void heap_release(void* block) {
    machine().touch();
    machine().heap_release(block);
}

uint8_t in8(uint16_t port) {
    return bus::in8(port);
}
void out8(uint16_t port, uint8_t value) {
    bus::out8(port, value);
}
void out16(uint16_t port, uint16_t value) {
    bus::out16(port, value);
}

void in_block8(uint16_t port, uint8_t* dst, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = bus::in8(port);
}

// The port stays the same while src advances, one access per byte in order. set_palette relies on
// this to send 768 colour bytes through the DAC's single data port after setting the write index
// once.
void out_block8(uint16_t port, const uint8_t* src, size_t n) {
    for (size_t i = 0; i < n; ++i) bus::out8(port, src[i]);
}

void out_block16(uint16_t port, const uint16_t* src, size_t n) {
    for (size_t i = 0; i < n; ++i) bus::out16(port, src[i]);
}

} // namespace korvel::platform
