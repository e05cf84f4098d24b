// Routines called before what they need is set up, or after the exit sequence
// took it down, stop with the library's fatal error and a message that names
// what is missing, never with a crash. (The graphics slots and the mouse
// settings have their own tables, in gfx_test and mouse_test.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "harness/child_process.h"
#include "tests/support/fatal_error.h"
#include "tests/support/fresh_machine.h"
#include <korvel/korvel.h>

namespace {

struct Case {
    const char* name;
    void (*call)();
    const char* message;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

Point3 points[2] = {{1, 2, 3}, {4, 5, 6}};
int32_t screen_x[2], screen_y[2];

// Tables of a few steps, built with the coprocessor so no file is needed.
void tables() {
    test::start_machine_with([](pc::Settings& s) { s.fpu = true; });
    init_trig(16, "unused");
}

constexpr char no_tables[] = "Trig tables not initialized.";

class BeforeSetUp : public testing::TestWithParam<Case> {};

TEST_P(BeforeSetUp, StopsWithTheMessageInTextModeAndACleanAudit) {
    auto r = harness::run_in_child(GetParam().call);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("\nROZARODID run-time error:\n") + GetParam().message + "\n");
    EXPECT_EQ(r.err, test::fatal_line(GetParam().message)) << "the audit is clean";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BeforeSetUp,
    testing::Values(
        Case{"rotate_points", [] { rotate_points(2, points, 0, 0, 0); }, no_tables},
        Case{"rotate_points_fixed", [] { rotate_points_fixed(2, points, 0, 0, 0); }, no_tables},
        Case{"rotate_project_points",
             [] { rotate_project_points(2, points, points, screen_x, screen_y, 0, 0, 0); },
             no_tables},
        Case{"rotate_project_points_fixed",
             [] { rotate_project_points_fixed(2, points, points, screen_x, screen_y, 0, 0, 0); },
             no_tables},
        // No count of points makes the call safe: the angles are looked up first.
        Case{"rotate_no_points", [] { rotate_points(0, points, 0, 0, 0); }, no_tables},
        Case{"rotate_after_shutdown",
             [] {
                 tables();
                 shutdown();
                 rotate_points(2, points, 1, 2, 3);
             },
             no_tables},
        Case{"rotate_with_tables_of_no_steps",
             [] {
                 test::start_machine_with([](pc::Settings& s) { s.fpu = true; });
                 init_trig(0, "unused");
                 rotate_project_points(2, points, points, screen_x, screen_y, 0, 0, 0);
             },
             no_tables},
        Case{"trig_file_without_program_path",
             [] {
                 test::start_machine_with([](pc::Settings& s) { s.fpu = false; });
                 init_trig(16, nullptr);
             },
             "Program path not given for trig.dat."}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(AfterShutdown, TablesBuiltAgainServeRotationsAgain) {
    tables();
    shutdown();
    tables();
    rotate_points(2, points, 0, 0, 0);
    EXPECT_EQ(points[0].x, 1);
}

} // namespace
