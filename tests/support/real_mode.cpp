/*
 * Builds register records and hands them to the machine's real-mode interrupt; the mode set and
 * the AX-only call both end in the full real_mode_call.
 */
#include "tests/support/real_mode.h"

#include "pc/machine/machine.h"
#include "platform/bios_services.h"
#include "tests/support/machine.h"

namespace test {

pc::RealModeRegs regs16(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t es) {
    pc::RealModeRegs r{};
    r.eax = ax;
    r.ebx = bx;
    r.ecx = cx;
    r.edx = dx;
    r.es = es;
    return r;
}

pc::RealModeRegs real_mode_call(uint8_t number, pc::RealModeRegs regs) {
    machine().real_mode_interrupt(number, regs);
    return regs;
}

pc::RealModeRegs real_mode_call(uint8_t number, uint16_t ax) {
    return real_mode_call(number, regs16(ax));
}

void set_bios_mode(uint8_t mode) {
    // The function goes in AH and the mode in AL.
    real_mode_call(pc::service::video, uint16_t(pc::video_function::set_mode << 8 | mode));
}

} // namespace test
