#include "tests/support/real_mode.h"

#include "pc/machine/machine.h"
#include "tests/support/machine.h"

namespace test {

namespace {
constexpr uint8_t video_bios = 0x10;
} // namespace

pc::RealModeRegs real_mode_call(uint8_t number, pc::RealModeRegs regs) {
    machine().real_mode_interrupt(number, regs);
    return regs;
}

pc::RealModeRegs real_mode_call(uint8_t number, uint16_t ax) {
    pc::RealModeRegs regs{};
    regs.eax = ax;
    return real_mode_call(number, regs);
}

void set_bios_mode(uint8_t mode) {
    real_mode_call(video_bios, uint16_t(mode));
}

} // namespace test
