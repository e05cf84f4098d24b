/*
 * Passes a test's DPMI requests on to the machine's client port. The functions that stand for
 * services get the port from one helper, which touches it before the request; forming a code
 * address alone goes to the port without that touch. Results come back as the port gives them.
 */
#include "tests/support/dpmi.h"

#include "pc/machine/client_port.h"
#include "tests/support/machine.h"

namespace test {

namespace {

// The machine as a client program reaches it, touched as the service
// interrupt touches it.
pc::ClientPort& service_call() {
    pc::ClientPort& port = machine();
    port.touch();
    return port;
}

} // namespace

pc::FarPtr program_code(pc::InterruptRoutine routine) {
    pc::ClientPort& port = machine();
    return port.code_address(pc::selectors::program_code, routine);
}

pc::FarPtr get_protected_vector(uint8_t vector) {
    return service_call().get_protected_mode_vector(vector);
}

bool set_protected_vector(uint8_t vector, pc::FarPtr at) {
    return service_call().set_protected_mode_vector(vector, at);
}

bool lock_linear_region(uint32_t linear, uint32_t length) {
    return service_call().lock_linear_region(linear, length);
}

bool unlock_linear_region(uint32_t linear, uint32_t length) {
    return service_call().unlock_linear_region(linear, length);
}

std::optional<pc::RealPtr> allocate_real_mode_callback(pc::CallbackRoutine routine,
                                                       pc::RealModeRegs* regs) {
    // The touch comes before the address is formed, and the same port then takes that address, so
    // routine is named in the program's code segment.
    pc::ClientPort& port = service_call();
    return port.allocate_real_mode_callback(port.code_address(pc::selectors::program_code, routine),
                                            regs);
}

bool free_real_mode_callback(pc::RealPtr at) {
    return service_call().free_real_mode_callback(at);
}

} // namespace test
