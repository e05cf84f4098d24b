#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "harness/child_process.h"
#include "pc/machine/machine.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"
#include "tests/support/temp_dir.h"
#include <korvel/korvel.h>

namespace {

void note(const char* what) {
    test::machine().journal().add(what);
}

// Stand-ins for the input services' removal routines, which record that they ran.
void keyboard_removed() {
    note("keyboard removed");
}
void mouse_removed() {
    note("mouse removed");
}
// The speed goes into the entry so that a test can see which values the exit sequence restores.
void speed_set(int32_t h, int32_t v) {
    note(pc::format("speed %d %d", h, v).c_str());
}

// The journal entries that tell the exit sequence's steps apart.
std::vector<std::string> steps() {
    std::vector<std::string> out;
    for (const std::string& e : test::machine().journal().entries())
        if (e.find("removed") != std::string::npos || e.rfind("speed", 0) == 0 ||
            e.rfind("heap free", 0) == 0 || e.rfind("int 10", 0) == 0)
            out.push_back(e);
    return out;
}

TEST(FatalError, BeforeAnythingIsSetUpShowsTheBannerOnTheTextScreen) {
    auto r = harness::run_in_child([] { fatal_error("Something broke."); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nSomething broke.\n");
    // And one line for whoever started the program, under its name.
    EXPECT_EQ(r.err, "lib_tests: Something broke.\n");
}

// The text screen keeps the message's lines as they are; standard error has
// one line, each line break (or run of them) a space.
TEST(FatalError, TellsStandardErrorOnOneLine) {
    auto r =
        harness::run_in_child([] { fatal_error("Graphics failed.\nEither this\r\nor that."); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nGraphics failed.\nEither this\r\nor that.\n");
    EXPECT_EQ(r.err, "lib_tests: Graphics failed. Either this or that.\n");
}

// A message may carry a name the program was given (a file to open): its
// control bytes reach standard error as \xNN, as the machine shows them in
// its own lines, so that no escape sequence in a name takes over the
// terminal of whoever started the program. Other bytes, a UTF-8 name's
// included, pass as they are; the text screen keeps the message whole.
TEST(FatalError, ShowsControlBytesOnStandardErrorEscaped) {
    auto r = harness::run_in_child(
        [] { fatal_error("Unable to open file: a\x1B]0;title\x07\tb\x7F\xC3\xA9.pcx"); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.out,
        "\nROZARODID run-time error:\nUnable to open file: a\x1B]0;title\x07\tb\x7F\xC3\xA9.pcx\n");
    EXPECT_EQ(r.err,
              "lib_tests: Unable to open file: a\\x1B]0;title\\x07\\x09b\\x7F\xC3\xA9.pcx\n");
}

// A program that hands on a message it never got (a getenv that found
// nothing, a lookup that failed) still ends in one clear line, never a crash.
TEST(FatalError, WithoutAMessageSaysSo) {
    auto r = harness::run_in_child([] {
        const char* none = nullptr;
        fatal_error(none);
    });
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nNo message given.\n");
    EXPECT_EQ(r.err, "lib_tests: No message given.\n");
}

// A program of its own, named as it was started: by a link of another name,
// and with no arguments at all, by its file's name.
TEST(FatalError, NamesTheProgramAsItWasStarted) {
    test::TempDir dir;
    const std::string program = dir.file("starfield");
    std::filesystem::copy_file(KORVEL_BIN_DIR "/starfield", program);
    std::filesystem::create_symlink(program, dir.file("stars"));
    const std::string tried = "Unable to open file: " + dir.file("trig.dat");
    const harness::Environment env = {{"KORVEL_FPU", "0"}};
    for (const auto& [argv0, name] : {std::pair<const char*, const char*>{"stars", "stars"},
                                      std::pair<const char*, const char*>{nullptr, "starfield"}}) {
        auto r = harness::run_in_child(
            [&, argv0 = argv0] {
                std::vector<char*> argv;
                if (argv0) argv.push_back(const_cast<char*>(argv0));
                argv.push_back(nullptr);
                execv(dir.file(argv0 ? argv0 : "starfield").c_str(), argv.data());
                _exit(127);
            },
            env);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "\nROZARODID run-time error:\n" + tried + "\n");
        EXPECT_EQ(r.err, std::string(name) + ": " + tried + "\n");
    }
}

TEST(FatalError, WritesTheMessageOnlyAfterTextModeIsSet) {
    auto r = harness::run_in_child([] {
        test::set_bios_mode(0x13);
        std::atexit([] {
            // Runs after fatal_error wrote its lines: the mode is text by then.
            std::fprintf(stderr, "mode %02X\n", test::machine().video_mode());
        });
        fatal_error("Late.");
    });
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nLate.\n");
    EXPECT_EQ(r.err, "lib_tests: Late.\nmode 03\n");
}

// The speed is put back to 50 and 50 before the mouse hook runs. The freed size is the 40 bytes
// asked for plus the block's header, and ax=0003 is the BIOS call that sets 80-column text.
TEST(ExitSequence, UndoesInputThenMemoryThenTheMode) {
    mem_alloc(40);
    keyboard_exit_hook = keyboard_removed;
    mouse_exit_hook = mouse_removed;
    mouse.set_speed = speed_set;
    shutdown();
    EXPECT_EQ(steps(),
              (std::vector<std::string>{"keyboard removed", "speed 50 50", "mouse removed",
                                        pc::format("heap free %zu", 40 + sizeof(MemBlockHeader)),
                                        "int 10 ax=0003"}));
}

// A speed routine is set but no mouse hook, and no speed entry may appear: the reset depends on
// the hook.
TEST(ExitSequence, WithoutHooksIsMemoryAndTextModeOnly) {
    mouse.set_speed = speed_set;
    mem_alloc(8);
    shutdown();
    EXPECT_EQ(steps(),
              (std::vector<std::string>{pc::format("heap free %zu", 8 + sizeof(MemBlockHeader)),
                                        "int 10 ax=0003"}));
}

TEST(ExitSequence, ShutdownReturnsAndPrintsNothing) {
    auto r = harness::run_in_child([] {
        shutdown();
        std::fputs("after", stdout);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "after");
}

TEST(ExitSequence, RunningTwiceRemovesNothingTwice) {
    auto r = harness::run_in_child([] {
        keyboard_exit_hook = keyboard_removed;
        mouse_exit_hook = mouse_removed;
        mouse.set_speed = speed_set;
        shutdown();
        std::atexit([] {
            for (const std::string& s : steps()) std::fprintf(stderr, "%s\n", s.c_str());
        });
        fatal_error("After shutdown.");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nAfter shutdown.\n");
    EXPECT_EQ(r.err, "lib_tests: After shutdown.\n"
                     "keyboard removed\nspeed 50 50\nmouse removed\nint 10 ax=0003\n"
                     "int 10 ax=0003\n");
}

} // namespace
