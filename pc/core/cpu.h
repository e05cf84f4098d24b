// Register records and code addresses as a 32-bit DPMI client sees them.
#pragma once
#include <cstdint>

namespace pc {

// The DPMI 0.9 real-mode call structure: what a real-mode interrupt call takes
// and gives back, and what a real-mode callback finds when the driver calls it.
#pragma pack(push, 2)
struct RealModeRegs {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;

    uint16_t ax() const { return uint16_t(eax); }
    uint16_t bx() const { return uint16_t(ebx); }
    uint16_t cx() const { return uint16_t(ecx); }
    uint16_t dx() const { return uint16_t(edx); }
    void set_ax(uint16_t v) { eax = (eax & 0xFFFF0000u) | v; }
    void set_bx(uint16_t v) { ebx = (ebx & 0xFFFF0000u) | v; }
    void set_cx(uint16_t v) { ecx = (ecx & 0xFFFF0000u) | v; }
    void set_dx(uint16_t v) { edx = (edx & 0xFFFF0000u) | v; }
    bool carry() const { return flags & 1; }
};
#pragma pack(pop)
static_assert(sizeof(RealModeRegs) == 0x32, "the DPMI call structure is 50 bytes");

// A protected-mode code address: what an interrupt vector holds.
struct FarPtr {
    uint32_t offset = 0;
    uint16_t selector = 0;
    friend bool operator==(const FarPtr&, const FarPtr&) = default;
};

// A real-mode code address, segment:offset.
struct RealPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;
    friend bool operator==(const RealPtr&, const RealPtr&) = default;
};

// Routines the machine can run through a code address.
using InterruptRoutine = void (*)();
using CallbackRoutine = void (*)(RealModeRegs*);

} // namespace pc
