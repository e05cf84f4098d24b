// The machine the program runs on. A program has one, built on its first
// touch from the settings in the environment, with the display front end they
// choose; nothing below this edge knows of it, so that a test can run a
// machine of its own (or one after another) in one process.
//
// The library reaches it through its client port alone (lib/bus.h), so this
// header names the machine without bringing it in.
#pragma once
#include "pc/machine/client_port.h"

namespace pc {

class Machine;

// The client port of the machine the program runs on, or null until
// something runs on one. Read on every bus access of the library: one load,
// inline.
inline ClientPort* running_port = nullptr;

// Builds the machine from the environment's settings and runs on it: the
// program's first touch.
Machine& power_on();
// The same, as the program reaches it.
ClientPort& power_on_port();

[[gnu::always_inline]] inline ClientPort& program_port() {
    return running_port ? *running_port : power_on_port();
}

// The machine the program runs on, or null until something runs on one.
Machine* running_machine();
// The machine the program runs on, powered on by this call if none is yet.
Machine& program_machine();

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
