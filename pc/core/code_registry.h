// Code addresses. A protected-mode vector, a mouse driver's handler or a
// real-mode callback names code by selector and offset; here those addresses
// name C++ routines. Registering a routine gives it an address that can be
// stored, read back, compared and restored; invoking the address runs it.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <variant>

#include "platform/dpmi.h"

namespace pc {

class CodeRegistry {
  public:
    using Routine = std::variant<InterruptRoutine, CallbackRoutine>;

    // The routine's address in the code segment `selector`. The offset is the
    // routine's distance from the program image's anchor, so it agrees with
    // the linear addresses the program locks. The same routine always gets
    // the same address.
    FarPtr add(uint16_t selector, InterruptRoutine r);
    FarPtr add(uint16_t selector, CallbackRoutine r);

    // Runs the interrupt routine at `at`; false when nothing is there.
    bool invoke(FarPtr at) const;
    // Runs the callback routine at `at` with `regs`; false when nothing is there.
    bool invoke(FarPtr at, RealModeRegs* regs) const;

    bool contains(FarPtr at) const;

  private:
    FarPtr insert(uint16_t selector, uint32_t offset, Routine r);
    std::map<std::pair<uint16_t, uint32_t>, Routine> routines_;
};

// Offset of a host address from the program image's anchor: the program's
// offsets within its own segments.
uint32_t image_offset(const void* p);
uint32_t image_offset(InterruptRoutine r);
uint32_t image_offset(CallbackRoutine r);

} // namespace pc
