// Powering on: the process-wide machine, built on the program's first touch
// from the settings in the environment, with the display front end they
// choose. It sits above the front ends, which sit above the machine.
#include "pc/power_on.h"

#include <cstdio>
#include <string>
#include <vector>

#include "pc/core/exit_sequence.h"
#include "pc/core/settings.h"
#include "pc/front_ends/display.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {

// The machine in use: running_port is only ever set by run_on, to a
// machine's own client port.
Machine* running() {
    return static_cast<Machine*>(running_port);
}

// The machine power_on built. Never destroyed by the program: the audit runs
// inside exit, after static destructors may have run.
Machine* powered = nullptr;

// The audit, as the last step of the exit sequence: after the writers have
// finished, so that its lines come after theirs and a recording is whole
// whatever it finds. It audits the machine in use at exit.
int audit_at_exit() {
    Machine* m = running();
    if (!m || !m->audit_at_exit) return 0;
    std::vector<std::string> problems = m->audit();
    for (const std::string& p : problems) std::fprintf(stderr, "korvel machine: %s\n", p.c_str());
    // A careless exit must never read as a clean one.
    return problems.empty() ? 0 : audit_status;
}

} // namespace

Machine& power_on() {
    Settings settings = settings_from_environment();
    Display display = open_display(settings);
    powered = new Machine(std::move(settings), std::move(display));
    run_on(powered);
    return *powered;
}

ClientPort& power_on_port() {
    return power_on();
}

Machine* running_machine() {
    return running();
}

Machine& program_machine() {
    return running_port ? *running() : power_on();
}

void run_on(Machine* machine) {
    running_port = machine;
    if (machine) set_exit_check(audit_at_exit);
}

void power_off() {
    if (!powered) return;
    if (running() == powered) run_on(nullptr);
    delete powered;
    powered = nullptr;
}

} // namespace pc
