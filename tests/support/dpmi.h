// The machine's DPMI services as a client program calls them, through the
// machine's client port (as lib/platform.cpp does, for tests of the machine
// without the library): each call is a bus access first, as the service
// interrupt is on a PC.
#pragma once
#include <cstdint>
#include <optional>

#include "pc/machine/client_port.h"
#include "platform/dpmi.h"

namespace test {

// The address of a routine in the program's code segment, where a vector can
// name it.
pc::FarPtr program_code(pc::InterruptRoutine routine);

// 0x0204 / 0x0205.
pc::FarPtr get_protected_vector(uint8_t vector);
bool set_protected_vector(uint8_t vector, pc::FarPtr at);
// 0x0600 / 0x0601.
bool lock_linear_region(uint32_t linear, uint32_t length);
bool unlock_linear_region(uint32_t linear, uint32_t length);
// 0x0303 / 0x0304: a callback into `routine` with `regs`, in the program's
// code segment.
std::optional<pc::RealPtr> allocate_real_mode_callback(pc::CallbackRoutine routine,
                                                       pc::RealModeRegs* regs);
bool free_real_mode_callback(pc::RealPtr at);

} // namespace test
