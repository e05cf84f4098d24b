// A machine for each test. Every test starts with no machine, with the
// library as a fresh process finds it and an exit sequence that has seen
// nothing: its first touch powers a machine on
// from the environment, as a program's does, unless it starts one of its own
// with the settings it gives (start_machine). After the test, the machine
// goes, the library forgets what it kept, and the environment is put back,
// so that tests run one after another in one process as each would alone.
#pragma once
#include <ctime>
#include <functional>
#include <optional>

#include "pc/core/settings.h"
#include "pc/machine/front_end.h"
#include "pc/machine/machine.h"

namespace test {

// Runs the test from now on on a machine of its own with these settings,
// built at once, showing on `display` (by default the one the settings
// choose, headless unless they choose another); the machine from an earlier
// call in the same test goes. `host_local_time` stands for the host's clock,
// as Machine takes it.
pc::Machine& start_machine(pc::Settings settings = {},
                           std::optional<pc::Display> display = std::nullopt,
                           std::function<std::tm()> host_local_time = {});

// The same with the settings a machine has by default but for what `change`
// changes: test::start_machine_with([](pc::Settings& s) { s.fpu = false; }).
pc::Machine& start_machine_with(const std::function<void(pc::Settings&)>& change);

// What a test leaves behind goes: its machine (its own or the one its first
// touch powered on) and what the library kept. Called after every test by
// the tests' main (support/test_main.cpp); a test calls it to start afresh
// inside itself.
void end_machine();

} // namespace test
