// A real-mode service call as the port trace shows it: the interrupt, the
// registers the function reads, and after "->" those it answers in, as they
// came back ("int 21 ax=2C00 -> cx=0C00 dx=1E00"). The registers of each
// function are platform/bios_services.h's; a function not listed there
// shows AX, and on return the registers the call changed.
#pragma once
#include <cstdint>
#include <string>

#include "platform/dpmi.h"

namespace pc {

std::string service_call_text(uint8_t vector, const RealModeRegs& in, const RealModeRegs& out);

} // namespace pc
