// The machine the program runs on. A program has one, built on its first
// touch from the settings in the environment, with the display front end they
// choose; nothing below this edge knows of it, so that a test can run a
// machine of its own (or one after another) in one process.
#pragma once
#include "pc/machine/machine.h"

namespace pc {

// The machine the program runs on, or null until something runs on one.
// Read on every bus access of the library: one load, inline.
inline Machine* running_machine = nullptr;

// Builds the machine from the environment's settings and runs on it: the
// program's first touch.
Machine& power_on();

[[gnu::always_inline]] inline Machine& program_machine() {
    return running_machine ? *running_machine : power_on();
}

// Runs the program on `machine` from now on (a test's own machine), or on
// none, when the next touch powers one on again. The audit at exit looks at
// whichever machine is in use then.
void run_on(Machine* machine);

// Takes down the machine power_on built, if any (running on none if it was
// the one in use): for a test, so that the next test's first touch powers on
// a fresh machine. A program's machine lives until the process ends, for the
// audit at its exit.
void power_off();

} // namespace pc
