// The window is a module of its own, loaded only when a window is wanted: a
// run without one carries no display library, and without the module a
// window cannot be opened, which is reported as any other display problem.
// (This executable links no SDL of its own, so what it maps is the
// machine's doing.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "harness/child_process.h"
#include "pc/machine/machine.h"
#include "tests/support/machine.h"

namespace {

void without_display() {
    for (const char* v : {"KORVEL_DISPLAY", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        unsetenv(v);
}

bool maps_sdl() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libSDL2") != std::string::npos) return true;
    return false;
}

// A run without a window carries no display library: the window is a
// module of its own, loaded only when one is wanted.
TEST(DisplayChoice, HeadlessMapsNoDisplayLibrary) {
    auto r = harness::run_in_child([] {
        without_display();
        setenv("KORVEL_DISPLAY", "headless", 1);
        test::machine();
        std::printf("%s\n", maps_sdl() ? "SDL" : "none");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "none\n");
}

// Without the window module a window asked for is the error it always was,
// and an automatic choice runs headless; either says what was looked for,
// and neither takes it for a display that is not there.
TEST(DisplayChoice, WithoutTheWindowModuleAWindowCannotBeOpened) {
    for (const char* display : {"window", ""}) {
        auto r = harness::run_in_child([display] {
            without_display();
            setenv("DISPLAY", ":4711", 1);
            setenv("KORVEL_WINDOW_MODULE", "/nonexistent/libkorvel-window.so", 1);
            if (*display) setenv("KORVEL_DISPLAY", display, 1);
            test::machine();
            std::printf("%s\n", maps_sdl() ? "SDL" : "none");
        });
        const std::string why =
            "KORVEL_WINDOW_MODULE=\"/nonexistent/libkorvel-window.so\": no such file";
        EXPECT_EQ(r.status, *display ? 2 : 0) << r.err;
        EXPECT_EQ(r.err,
                  *display
                      ? "korvel: KORVEL_DISPLAY=window, but no window can be opened: " + why + "\n"
                      : "korvel: no window (" + why + "); running headless\n");
        EXPECT_EQ(r.out, *display ? "" : "none\n");
    }
}

#ifdef KORVEL_STALE_WINDOW_MODULE
// A module of another build, as an older install leaves behind, is not run:
// it would see other layouts of everything the machine hands it.
TEST(DisplayChoice, AWindowModuleOfAnotherBuildIsNotRun) {
    for (const char* display : {"window", ""}) {
        auto r = harness::run_in_child([display] {
            without_display();
            setenv("DISPLAY", ":4711", 1);
            setenv("KORVEL_WINDOW_MODULE", KORVEL_STALE_WINDOW_MODULE, 1);
            if (*display) setenv("KORVEL_DISPLAY", display, 1);
            test::machine();
        });
        const std::string why = std::string("the window module ") + KORVEL_STALE_WINDOW_MODULE +
                                " is of another build (0.9.0 GNU 1.0, not ";
        const std::string line =
            *display ? "korvel: KORVEL_DISPLAY=window, but no window can be opened: " + why
                     : "korvel: no window (" + why;
        EXPECT_EQ(r.status, *display ? 2 : 0) << r.err;
        EXPECT_EQ(r.err.rfind(line, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}
#endif

} // namespace
