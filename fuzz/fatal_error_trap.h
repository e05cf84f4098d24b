// fatal_error coming back to a fuzz target instead of ending the process.
//
// A bad file ends a real program through fatal_error. A target linked with
// korvel_fuzz_target(... TRAP_FATAL_ERROR) has the library's every call of it
// sent here by the linker (see fuzz/CMakeLists.txt): a message the target
// expects is thrown as FatalError, so that the open file is closed on the
// way out and the next input starts clean; any other ends the run as a
// finding. The library itself is unchanged.
#pragma once

namespace fuzz {

struct FatalError {
    const char* message;
};

// Defined by each target: whether `message` is one that its inputs may
// rightly cause.
bool expected_fatal_error(const char* message);

// Stops the run at once, with a line saying so, when the link did not send
// fatal_error here (a renamed or re-declared fatal_error changes the symbol
// to wrap): called once before the first input.
void check_fatal_error_is_trapped(const char* target);

} // namespace fuzz
