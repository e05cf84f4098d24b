#include "fuzz/fatal_error_trap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <korvel/error.h>

namespace {

constexpr char probe[] =
    "fuzz: this fatal error should have come back to the target; the link wraps no "
    "fatal_error (see KORVEL_FATAL_ERROR_SYMBOL in fuzz/CMakeLists.txt)";

} // namespace

// The wrapped korvel::fatal_error(const char*): every reference to it from the
// library lands here.
extern "C" [[noreturn]] void __wrap__ZN6korvel11fatal_errorEPKc(const char* message) {
    if (std::strcmp(message, probe) != 0 && !fuzz::expected_fatal_error(message)) {
        std::fprintf(stderr, "fuzz: unexpected fatal error: %s\n", message);
        std::abort();
    }
    throw fuzz::FatalError{message};
}

namespace fuzz {

void check_fatal_error_is_trapped(const char* target) {
    try {
        // Unwrapped, this is the library's own: it prints the probe's
        // message and ends the process with status 1.
        korvel::fatal_error(probe);
    } catch (const FatalError&) {
        return;
    }
    std::fprintf(stderr, "%s: fatal_error returned\n", target);
    std::abort();
}

} // namespace fuzz
