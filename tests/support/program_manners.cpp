/*
 * Runs a program as a child process and checks its exit status, both output streams and a
 * temporary capture folder, where a file left behind shows that the machine ran. Help and version
 * run under a frame count that is not a number, refused arguments under a valid one, so that a
 * program which accepted them could run and leave frames.
 */
#include "tests/support/program_manners.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "harness/child_process.h"
#include "tests/support/temp_dir.h"

namespace test {

namespace {

using harness::ChildResult;
using harness::Environment;
using harness::run_program;

// A machine made with these settings stops at once, saying so; an answer
// given before the machine is made never sees them.
Environment machine_never_made(const TempDir& frames) {
    return {{"KORVEL_DISPLAY", "headless"},
            {"KORVEL_CAPTURE", frames.path()},
            {"KORVEL_FRAMES", "not a number"}};
}

bool empty(const TempDir& dir) {
    return std::filesystem::is_empty(dir.path());
}

} // namespace

void expect_help_and_version(const std::string& program, const std::string& usage,
                             const std::string& version) {
    TempDir frames;
    ChildResult help = run_program(program, {"--help"}, machine_never_made(frames));
    EXPECT_EQ(help.status, 0) << help.err;
    // Searching backwards from position 0 can match only at the very start, so the usage line has
    // to come first.
    EXPECT_EQ(help.out.rfind(usage + "\n", 0), 0u) << help.out;
    // More than the usage line: what the program does and where its keys are.
    EXPECT_NE(help.out.find("Alt+/"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    ChildResult answer = run_program(program, {"--version"}, machine_never_made(frames));
    EXPECT_EQ(answer.status, 0) << answer.err;
    EXPECT_EQ(answer.out, version + "\n");
    EXPECT_EQ(answer.err, "");
    // Both runs captured into the same folder, so one check covers them.
    EXPECT_TRUE(empty(frames)) << "a frame was captured: the machine ran";
}

void expect_arguments_refused(const std::string& program,
                              const std::vector<RefusedArguments>& cases) {
    for (const auto& [args, line] : cases) {
        std::string shown;
        // The quotes keep an empty argument, or one with spaces, visible in the failure trace.
        for (const auto& a : args) shown += " \"" + a + "\"";
        SCOPED_TRACE("arguments" + shown);
        // A new folder for each case keeps one case's frames from failing the next.
        TempDir frames;
        ChildResult r = run_program(program, args,
                                    {{"KORVEL_DISPLAY", "headless"},
                                     {"KORVEL_CAPTURE", frames.path()},
                                     {"KORVEL_FRAMES", "3"}});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, line + "\n");
        EXPECT_TRUE(empty(frames)) << "a frame was captured: the program ran";
    }
}

} // namespace test
