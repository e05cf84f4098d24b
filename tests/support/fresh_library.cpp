/*
 * Clears the library's state between tests through its own reset.
 */
#include "tests/support/fresh_library.h"

#include "lib/fresh_state.h"

namespace test {

void forget_library_state() {
    korvel::fresh::reset_library();
}

} // namespace test
