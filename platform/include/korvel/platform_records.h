/// @file
/// The records a 32-bit DPMI program and its host hand each other: the
/// real-mode call structure, the two kinds of code address and the routines
/// they name. <korvel/platform.h> includes this header; the machine the
/// library runs on takes these very records, so what a program fills in is
/// what the host reads.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma GCC visibility push(default)
namespace korvel {

namespace platform {

#pragma pack(push, 2)
/// The DPMI 0.9 real-mode call structure: the registers a real-mode
/// interrupt call takes and gives back, and what a real-mode callback finds
/// when the driver calls it. Fifty bytes, in this order.
struct RealModeRegs {
    uint32_t edi;      ///< EDI
    uint32_t esi;      ///< ESI
    uint32_t ebp;      ///< EBP
    uint32_t reserved; ///< reserved by DPMI; left as it is
    uint32_t ebx;      ///< EBX
    uint32_t edx;      ///< EDX
    uint32_t ecx;      ///< ECX
    uint32_t eax;      ///< EAX
    uint16_t flags;    ///< the flags; bit 0 is the carry, set by most services on failure
    uint16_t es;       ///< ES
    uint16_t ds;       ///< DS
    uint16_t fs;       ///< FS
    uint16_t gs;       ///< GS
    uint16_t ip;       ///< IP
    uint16_t cs;       ///< CS
    uint16_t sp;       ///< SP; 0 with SS 0 lets the host provide a stack
    uint16_t ss;       ///< SS

    /// AX: the low half of EAX.
    uint16_t ax() const { return uint16_t(eax); }
    /// BX: the low half of EBX.
    uint16_t bx() const { return uint16_t(ebx); }
    /// CX: the low half of ECX.
    uint16_t cx() const { return uint16_t(ecx); }
    /// DX: the low half of EDX.
    uint16_t dx() const { return uint16_t(edx); }
    /// Sets AX and keeps the high half of EAX.
    void set_ax(uint16_t v) { eax = (eax & 0xFFFF0000u) | v; }
    /// Sets BX and keeps the high half of EBX.
    void set_bx(uint16_t v) { ebx = (ebx & 0xFFFF0000u) | v; }
    /// Sets CX and keeps the high half of ECX.
    void set_cx(uint16_t v) { ecx = (ecx & 0xFFFF0000u) | v; }
    /// Sets DX and keeps the high half of EDX.
    void set_dx(uint16_t v) { edx = (edx & 0xFFFF0000u) | v; }
    /// Whether the carry flag is set.
    bool carry() const { return flags & 1; }
};
#pragma pack(pop)

// Where DPMI puts each register, field by field: a program may hand the
// structure to code that knows only those offsets, and two fields of the same
// size in each other's place would keep the total size right and give every
// service the wrong registers.
static_assert(offsetof(RealModeRegs, edi) == 0x00);
static_assert(offsetof(RealModeRegs, esi) == 0x04);
static_assert(offsetof(RealModeRegs, ebp) == 0x08);
static_assert(offsetof(RealModeRegs, reserved) == 0x0C);
static_assert(offsetof(RealModeRegs, ebx) == 0x10);
static_assert(offsetof(RealModeRegs, edx) == 0x14);
static_assert(offsetof(RealModeRegs, ecx) == 0x18);
static_assert(offsetof(RealModeRegs, eax) == 0x1C);
static_assert(offsetof(RealModeRegs, flags) == 0x20);
static_assert(offsetof(RealModeRegs, es) == 0x22);
static_assert(offsetof(RealModeRegs, ds) == 0x24);
static_assert(offsetof(RealModeRegs, fs) == 0x26);
static_assert(offsetof(RealModeRegs, gs) == 0x28);
static_assert(offsetof(RealModeRegs, ip) == 0x2A);
static_assert(offsetof(RealModeRegs, cs) == 0x2C);
static_assert(offsetof(RealModeRegs, sp) == 0x2E);
static_assert(offsetof(RealModeRegs, ss) == 0x30);
static_assert(sizeof(RealModeRegs) == 0x32, "the DPMI call structure is 50 bytes");

/// A protected-mode code address, selector:offset, as an interrupt vector
/// holds it.
struct FarPtr {
    uint32_t offset = 0;   ///< offset within the code segment
    uint16_t selector = 0; ///< the code segment's selector
    /// Two addresses are equal when both parts are.
    friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

/// A real-mode code address, segment:offset.
struct RealPtr {
    uint16_t segment = 0; ///< the real-mode segment
    uint16_t offset = 0;  ///< offset within it
    /// Two addresses are equal when both parts are.
    friend bool operator==(const RealPtr&, const RealPtr&) = default;
};

/// A routine an interrupt vector can name: it takes and returns nothing.
using InterruptRoutine = void (*)();
/// A routine a real-mode callback calls with the call structure the host filled.
using CallbackRoutine = void (*)(RealModeRegs*);

} // namespace platform

} // namespace korvel
#pragma GCC visibility pop
