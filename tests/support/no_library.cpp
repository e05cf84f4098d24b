// The tests of the machine alone run without the library: nothing to forget.
#include "tests/support/fresh_library.h"

namespace test {

void forget_library_state() {}

} // namespace test
