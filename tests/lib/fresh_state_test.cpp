// What a test leaves in the library, on its machine and in the exit sequence
// is gone at the fresh start the next test gets (tests/support/
// fresh_machine.h, lib/fresh_state.h): each row leaves something behind on
// one machine, starts afresh inside the test, and looks on the next machine
// for what a fresh program finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "harness/child_process.h"
#include "lib/bus.h"
#include "lib/live_blocks.h"
#include "pc/core/exit_sequence.h"
#include "pc/power_on.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/machine.h"
#include <korvel/korvel.h>

namespace {

using namespace korvel;

constexpr uint8_t a_pressed = 0x1E; // the A key's scan code

// Whether the machine's record of service calls has an entry starting so.
bool journal_has(const std::string& start) {
    const auto& entries = test::machine().journal().entries();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::string& e) { return e.rfind(start, 0) == 0; });
}

void press_a() {
    test::machine().keyboard_controller().feed(a_pressed);
    test::machine().touch();
}

void* left_block = nullptr;
platform::RealModeRegs callback_regs;
void callback(platform::RealModeRegs*) {}

struct LeftBehind {
    const char* name;
    std::function<void()> leave;      // on the first machine
    std::function<void()> find_fresh; // on the next
};

void PrintTo(const LeftBehind& row, std::ostream* os) {
    *os << row.name;
}

class FreshStart : public testing::TestWithParam<LeftBehind> {};

TEST_P(FreshStart, FindsNothingOfTheTestBefore) {
    GetParam().leave();
    test::end_machine();
    EXPECT_EQ(pc::running_machine(), nullptr) << "no machine until the next touch";
    GetParam().find_fresh();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FreshStart,
    testing::Values(
        LeftBehind{"TheMachine",
                   [] {
                       bus::poke8(platform::conventional_selector(), 0x90000, 0x5A);
                       test::machine().run_until(test::machine().clock().now() +
                                                 100'000'000'000); // 0.1 s
                   },
                   [] {
                       EXPECT_EQ(bus::peek8(platform::conventional_selector(), 0x90000), 0);
                       EXPECT_LT(test::machine().clock().now(), 100'000'000'000);
                   }},
        // A second installation on one machine is passed over; on a new
        // machine the handler must go into the new vector 9.
        LeftBehind{"AnInstalledKeyboardHandler",
                   [] {
                       keyboard_init();
                       press_a();
                       ASSERT_EQ(key_down[a_pressed], 1);
                   },
                   [] {
                       EXPECT_EQ(key_down[a_pressed], 0);
                       EXPECT_EQ(last_key, 0);
                       keyboard_init();
                       press_a();
                       EXPECT_EQ(key_down[a_pressed], 1) << "the handler is not on vector 9";
                       shutdown();
                   }},
        LeftBehind{"AnInstalledMouseHandler", [] { ASSERT_EQ(mouse_init(), 1); },
                   [] {
                       EXPECT_EQ(mouse.initialized, 0);
                       test::machine().journal().clear();
                       EXPECT_EQ(mouse_init(), 1);
                       EXPECT_TRUE(journal_has("int 33 ax=0000")) << "the driver was not reset";
                       EXPECT_TRUE(journal_has("int 33 ax=0014")) << "no handler was given";
                       shutdown();
                   }},
        // Installed handlers unremoved, the exit hooks still set: the hooks
        // must not run on the next machine, where nothing is installed.
        LeftBehind{"ExitHooks",
                   [] {
                       keyboard_init();
                       ASSERT_EQ(mouse_init(), 1);
                   },
                   [] {
                       const harness::ChildResult r = harness::run_in_child([] { shutdown(); });
                       EXPECT_EQ(r.status, 0) << r.out << r.err;
                   }},
        LeftBehind{"AMode",
                   [] {
                       init_modex(1);
                       gfx.set_draw_page(1);
                       gfx.clear_page(3);
                   },
                   [] {
                       EXPECT_EQ(screen_width, 0);
                       EXPECT_EQ(draw_page, 0);
                       const harness::ChildResult r =
                           harness::run_in_child([] { gfx.hline(0, 10, 0, 1); });
                       EXPECT_EQ(r.status, 1);
                       EXPECT_NE(r.out.find("Graphics function call failed"), std::string::npos)
                           << r.out;
                   }},
        LeftBehind{"ATrackedBlock",
                   [] {
                       left_block = mem_alloc(16);
                       ASSERT_TRUE(live_blocks::contains(left_block));
                   },
                   [] {
                       EXPECT_EQ(mem_list, nullptr);
                       EXPECT_FALSE(live_blocks::contains(left_block));
                   }},
        LeftBehind{"TrigTables", [] { init_trig(720, KORVEL_BIN_DIR "/starfield"); },
                   [] {
                       EXPECT_EQ(sin_table, nullptr);
                       EXPECT_EQ(cos_table, nullptr);
                       EXPECT_EQ(trig_steps, 0);
                   }},
        // A writer of the test before lost output: the next run's clean
        // exit must still end with status 0.
        LeftBehind{"LostOutput", [] { pc::note_lost_output(); },
                   [] {
                       const harness::ChildResult r = harness::run_in_child([] {});
                       EXPECT_EQ(r.status, 0) << r.err;
                   }},
        // Every callback the host has handed out on the first machine: the
        // next machine has them all to hand out again.
        LeftBehind{"RealModeCallbacks",
                   [] {
                       platform::RealPtr at;
                       while (platform::allocate_real_mode_callback(callback, &callback_regs, at)) {
                       }
                   },
                   [] {
                       platform::RealPtr at;
                       EXPECT_TRUE(
                           platform::allocate_real_mode_callback(callback, &callback_regs, at));
                   }}),
    [](const testing::TestParamInfo<LeftBehind>& info) { return std::string(info.param.name); });

} // namespace
