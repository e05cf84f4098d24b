// What a 32-bit DPMI client and its host share: the records, as the machine
// spells them (the very types a program hands the platform,
// korvel/platform_records.h, under the machine's namespace, so that nothing
// converts between two spellings of one layout), and the selectors and the
// load address this host gives its client, which the library hands on to
// programs.
#pragma once
#include <cstdint>

#include "platform/include/korvel/platform_records.h"

namespace pc {

using korvel::platform::CallbackRoutine;
using korvel::platform::FarPtr;
using korvel::platform::InterruptRoutine;
using korvel::platform::RealModeRegs;
using korvel::platform::RealPtr;

// Selectors this host gives its client.
namespace selectors {
constexpr uint16_t host_code = 0x0008; // the host's own handlers (its default vector owners)
constexpr uint16_t program_code = 0x0167;
constexpr uint16_t program_data = 0x016F; // also valid inside interrupt routines
constexpr uint16_t conventional = 0x0177; // base 0, limit 1 MiB: the first megabyte
} // namespace selectors

// The DPMI functions this host answers, by their numbers in AX.
namespace dpmi_function {
constexpr uint16_t allocate_callback = 0x0303; // DS:ESI the routine, ES:EDI its registers; CX:DX
constexpr uint16_t free_callback = 0x0304;     // CX:DX
constexpr uint16_t get_vector = 0x0204;        // BL the vector; CX:EDX
constexpr uint16_t set_vector = 0x0205;        // BL the vector, CX:EDX
constexpr uint16_t lock_region = 0x0600;       // BX:CX the linear address, SI:DI the length
constexpr uint16_t unlock_region = 0x0601;
} // namespace dpmi_function

// Linear address at which the program's segments start.
constexpr uint32_t program_base = 0x00200000;

} // namespace pc
