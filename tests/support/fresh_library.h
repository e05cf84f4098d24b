// The library's part of a fresh start between tests: the tests of the
// library forget its state (lib/fresh_state.h); the tests of the machine
// alone have no library to forget.
#pragma once

namespace test {

void forget_library_state();

} // namespace test
