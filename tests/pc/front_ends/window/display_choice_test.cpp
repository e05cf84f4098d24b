// Which display the machine takes when there may be none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "harness/child_process.h"
#include "pc/machine/machine.h"
#include "tests/support/machine.h"

namespace {

// The machine is built with no display named anywhere.
void without_display() {
    // Called inside each child before test::machine(), so the machine starts without these
    // variables; a test that needs one sets it again afterwards.
    for (const char* v : {"KORVEL_DISPLAY", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        unsetenv(v);
}

TEST(DisplayChoice, WithNoDisplayTheMachineRunsHeadlessAndSaysSoOnce) {
    auto r = harness::run_in_child([] {
        without_display();
        pc::Machine& m = test::machine();
        // Headless means virtual time: a second of frames takes no time.
        m.run_until(1'000'000'000'000);
        std::printf("%s\n", m.clock().real_time() ? "real" : "virtual");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "virtual\n");
    // Comparing the whole of stderr also proves the "once": a repeated notice or any other output
    // would fail here.
    EXPECT_EQ(r.err, "korvel: no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY "
                     "is set); running headless\n");
}

TEST(DisplayChoice, ADisplayThatCannotBeOpenedIsHeadlessToo) {
    auto r = harness::run_in_child([] {
        without_display();
        // Has to follow without_display(), which would unset it again.
        setenv("DISPLAY", ":4711", 1); // no server there
        test::machine();
    });
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 matches only at the very start, so this is a prefix check; the reason
    // inside the parentheses is left open.
    EXPECT_EQ(r.err.rfind("korvel: no display to open a window on (", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("); running headless\n"), std::string::npos) << r.err;
    // The newline matched above must be the only one, which keeps the notice to a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(DisplayChoice, AWindowAskedForWithoutADisplayIsAnError) {
    auto r = harness::run_in_child([] {
        without_display();
        setenv("KORVEL_DISPLAY", "window", 1);
        test::machine();
        // Printed only if test::machine() returns; the empty r.out expected below means the
        // process ended inside that call, with status 2.
        std::printf("still here\n");
    });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("korvel: KORVEL_DISPLAY=window, but no window can be opened: ", 0), 0u)
        << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST(DisplayChoice, HeadlessAskedForSaysNothing) {
    auto r = harness::run_in_child([] {
        without_display();
        setenv("KORVEL_DISPLAY", "headless", 1);
        test::machine();
    });
    EXPECT_EQ(r.status, 0);
    // Headless by request is silent, unlike the fallback in the first test, which explains itself.
    EXPECT_EQ(r.err, "");
}

} // namespace
