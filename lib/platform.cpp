#include "lib/platform.h"

namespace platform {

void real_mode_interrupt(uint8_t number, RealModeRegs& regs) {
    machine().real_mode_interrupt(number, regs);
}

bool lock_linear_region(uint32_t linear, uint32_t length) {
    machine().touch();
    return machine().dpmi().lock(linear, length);
}

bool unlock_linear_region(uint32_t linear, uint32_t length) {
    machine().touch();
    return machine().dpmi().unlock(linear, length);
}

FarPtr get_protected_vector(uint8_t vector) {
    machine().touch();
    return machine().dpmi().get_vector(vector);
}

bool set_protected_vector(uint8_t vector, FarPtr handler) {
    machine().touch();
    return machine().dpmi().set_vector(vector, handler);
}

uint32_t segment_base(uint16_t selector) {
    machine().touch();
    return machine().dpmi().segment_base(selector).value_or(0);
}

namespace {

struct Region {
    uint32_t linear, length;
};

Region data_region(const void* start, size_t length) {
    return {segment_base(interrupt_data_selector()) + program_offset(start), uint32_t(length)};
}

// Code laid out backwards from what the caller expected comes out empty,
// which the host refuses, instead of wrapping round to a huge length.
Region code_region(const void* start, const void* end) {
    auto from = reinterpret_cast<uintptr_t>(start), to = reinterpret_cast<uintptr_t>(end);
    return {segment_base(code_selector()) + program_offset(start),
            to > from ? uint32_t(to - from) : 0};
}

} // namespace

bool lock_region(const void* start, size_t length) {
    Region r = data_region(start, length);
    return lock_linear_region(r.linear, r.length);
}

bool unlock_region(const void* start, size_t length) {
    Region r = data_region(start, length);
    return unlock_linear_region(r.linear, r.length);
}

bool lock_code(const void* start, const void* end) {
    Region r = code_region(start, end);
    return lock_linear_region(r.linear, r.length);
}

bool unlock_code(const void* start, const void* end) {
    Region r = code_region(start, end);
    return unlock_linear_region(r.linear, r.length);
}

bool allocate_real_mode_callback(CallbackRoutine routine, RealModeRegs* regs, RealPtr& address) {
    pc::Machine& m = machine();
    m.touch();
    auto at = m.dpmi().allocate_callback(m.code().add(code_selector(), routine), regs);
    if (!at) return false;
    address = *at;
    return true;
}

bool free_real_mode_callback(RealPtr address) {
    machine().touch();
    return machine().dpmi().free_callback(address);
}

uint32_t program_base_address() { return pc::program_base; }
uint16_t code_selector() { return pc::selectors::program_code; }
uint16_t interrupt_data_selector() { return pc::selectors::program_data; }
uint16_t conventional_selector() { return pc::selectors::conventional; }

uint32_t program_offset(const void* p) { return pc::image_offset(p); }

uint32_t code_offset(InterruptRoutine routine) {
    return machine().code().add(code_selector(), routine).offset;
}

void* heap_allocate(uint64_t size) {
    machine().touch();
    return machine().heap().allocate(size);
}

void heap_release(void* block) {
    machine().touch();
    machine().heap().release(block);
}

void fill32_words(uint16_t sel, uint32_t offset, uint32_t v, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) poke32(sel, offset + 4 * i, v);
}

void in_block8(uint16_t port, uint8_t* dst, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = in8(port);
}

void out_block8(uint16_t port, const uint8_t* src, size_t n) {
    for (size_t i = 0; i < n; ++i) out8(port, src[i]);
}

void out_block16(uint16_t port, const uint16_t* src, size_t n) {
    for (size_t i = 0; i < n; ++i) out16(port, src[i]);
}

} // namespace platform
