/*
 * Passes vector, lock and callback requests to the machine's DPMI host, calling touch() ahead of
 * each. Routines are entered under the program's code selector first, because the host is given
 * far addresses and not C++ functions.
 */
#include "tests/support/dpmi.h"

#include "pc/firmware/dpmi_host.h"
#include "pc/machine/machine.h"
#include "tests/support/machine.h"

namespace test {

pc::FarPtr program_code(pc::InterruptRoutine routine) {
    return machine().code().add(pc::selectors::program_code, routine);
}

pc::FarPtr get_protected_vector(uint8_t vector) {
    machine().touch();
    return machine().dpmi().get_vector(vector);
}

bool set_protected_vector(uint8_t vector, pc::FarPtr at) {
    machine().touch();
    return machine().dpmi().set_vector(vector, at);
}

bool lock_linear_region(uint32_t linear, uint32_t length) {
    machine().touch();
    return machine().dpmi().lock(linear, length);
}

bool unlock_linear_region(uint32_t linear, uint32_t length) {
    machine().touch();
    return machine().dpmi().unlock(linear, length);
}

// The routine gets its far address here, so the caller need not go through program_code. The
// host's empty optional is passed on unchanged.
std::optional<pc::RealPtr> allocate_real_mode_callback(pc::CallbackRoutine routine,
                                                       pc::RealModeRegs* regs) {
    machine().touch();
    return machine().dpmi().allocate_callback(
        machine().code().add(pc::selectors::program_code, routine), regs);
}

bool free_real_mode_callback(pc::RealPtr at) {
    machine().touch();
    return machine().dpmi().free_callback(at);
}

} // namespace test
