#include "tests/support/fresh_machine.h"

#include <memory>
#include <utility>

#include "pc/core/exit_sequence.h"
#include "pc/front_ends/display.h"
#include "pc/power_on.h"
#include "tests/support/fresh_library.h"

namespace test {

namespace {
std::unique_ptr<pc::Machine> own_machine;
} // namespace

pc::Machine& start_machine(pc::Settings settings, std::optional<pc::Display> display,
                           std::function<std::tm()> host_local_time) {
    end_machine();
    if (settings.display == pc::DisplayKind::automatic)
        settings.display = pc::DisplayKind::headless;
    if (!display) display = pc::open_display(settings);
    own_machine = std::make_unique<pc::Machine>(std::move(settings), std::move(*display),
                                                std::move(host_local_time));
    pc::run_on(own_machine.get());
    return *own_machine;
}

pc::Machine& start_machine_with(const std::function<void(pc::Settings&)>& change) {
    pc::Settings settings;
    change(settings);
    return start_machine(std::move(settings));
}

void end_machine() {
    // The library's state first: its tables and blocks lie in the machine's
    // memory, which goes next.
    forget_library_state();
    pc::run_on(nullptr);
    pc::power_off();
    own_machine.reset();
    // Its writers went with it; what they lost was its run's, not the next.
    pc::reset_exit_sequence();
}

} // namespace test
