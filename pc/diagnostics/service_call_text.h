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

// A DPMI call in the registers of that interface: the function in AX, what it
// was given, and after "->" what it answered, or "carry" when it refused:
// "dpmi ax=0204 bl=09 -> cx:edx=0008:00000010".
std::string dpmi_vector_text(uint16_t function, uint8_t vector, FarPtr at, bool ok);
std::string dpmi_region_text(uint16_t function, uint32_t linear, uint32_t length, bool ok);
std::string dpmi_callback_text(uint16_t function, FarPtr routine, RealPtr at, bool ok);

} // namespace pc
