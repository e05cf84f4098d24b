/*
 * Holds the KORVEL_ settings to their rules: which names and values are taken, how scripted input
 * is parsed and ordered, and the exact words of a refusal. Tables put single values straight to
 * the checking functions. Tests that start the machine do so in a child process, because a bad
 * setting ends the process with status 2 and one line on standard error, which the parent then
 * compares whole. A few tests set a variable in this process instead and look at the Settings that
 * come back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "harness/child_process.h"
#include "pc/core/settings.h"
#include "pc/machine/machine.h"
#include "tests/support/machine.h"
#include "tests/support/temp_dir.h"

namespace {

// One value put to one setting. The row says only whether it is taken; the exact words of a
// refusal are held by the StopLines rows further down.
struct Case {
    const char* name;
    const char* value;
    bool good;
};

// GoogleTest finds this function through the argument's namespace, so a failing row is shown as
// NAME=value and not as the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name << "=" << c.value;
}

class SettingForms : public testing::TestWithParam<Case> {};

// A good value must give an empty error. A bad one must give an error with the setting's name in
// it and one of two phrases: KORVEL_FRAMES=0 has the wrong form, while a KORVEL_TRACE path in a
// missing directory has a good form but cannot be written.
TEST_P(SettingForms, AreAcceptedOrRefusedWithTheAcceptedForm) {
    const Case& c = GetParam();
    std::string error = pc::check_setting(c.name, c.value);
    if (c.good) {
        EXPECT_EQ(error, "") << c.name << "=" << c.value;
    } else {
        // The accepted form, or for a name of the host's, why the host refuses it.
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_TRUE(error.find(" is not valid: expected ") != std::string::npos ||
                    error.find(" cannot be written: ") != std::string::npos)
            << error;
    }
}

// Many rows stand in pairs on either side of a bound. Frame ranges must rise, so 1-20 is taken and
// 20-1 is not. Mouse motions go by eighths of a pixel: -1.375 is 11 eighths and is taken, 0.1 is
// 0.8 of one and is refused. The ending of a recording counts in either case, as run.GIF shows,
// but needs a name before it, so dir/.gif is refused. The rows with /tmp need that directory to
// exist and be writable on the host.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingForms,
    testing::Values(
        Case{"KORVEL_DISPLAY", "headless", true}, Case{"KORVEL_DISPLAY", "tv", false},
        Case{"KORVEL_TIME", "virtual", true}, Case{"KORVEL_TIME", "fast", false},
        Case{"KORVEL_FRAMES", "300", true}, Case{"KORVEL_FRAMES", "0", false},
        Case{"KORVEL_FRAMES", "-4", false}, Case{"KORVEL_FRAMES", "99999999999", false},
        Case{"KORVEL_CAPTURE_FRAMES", "1-20,50", true},
        Case{"KORVEL_CAPTURE_FRAMES", "20-1", false}, Case{"KORVEL_CAPTURE_FRAMES", "1,,2", false},
        Case{"KORVEL_INSPECT", "/tmp", true}, Case{"KORVEL_INSPECT", "", false},
        Case{"KORVEL_INPUT", "3:key 1E; 4:key 9E;10:mouse 5 -3 1", true},
        Case{"KORVEL_INPUT", "3:key 1E0", false}, Case{"KORVEL_INPUT", "key 1E", false},
        Case{"KORVEL_INPUT", "2:mouse 5", false}, Case{"KORVEL_INPUT", "2:mouse 1 1 8", false},
        Case{"KORVEL_INPUT", "2:mouse 1 1 4", true}, // the middle button
        Case{"KORVEL_INPUT", "2:mouse 0.5 -1.375", true},
        Case{"KORVEL_INPUT", "2:mouse 0.1 0", false}, // no whole eighth
        Case{"KORVEL_INPUT", "2:mouse 1. 0", false},
        Case{"KORVEL_INPUT", "2:key 1E # a comment\n3:key 9E", true},
        Case{"KORVEL_RECORD_INPUT", "", false}, Case{"KORVEL_CLOCK", "13:45:07.25", true},
        Case{"KORVEL_CLOCK", "24:00:00.00", false}, Case{"KORVEL_CLOCK", "1:45:07.25", false},
        Case{"KORVEL_FPU", "0", true}, Case{"KORVEL_FPU", "yes", false},
        Case{"KORVEL_PANEL", "1", true}, Case{"KORVEL_PANEL", "open", false},
        Case{"KORVEL_MOUSE", "2", false}, Case{"KORVEL_MEMORY", "640K", true},
        Case{"KORVEL_MEMORY", "64M", true}, Case{"KORVEL_MEMORY", "123456", true},
        Case{"KORVEL_MEMORY", "0", false}, Case{"KORVEL_MEMORY", "12G", false},
        Case{"KORVEL_MEMORY", "99999M", false}, Case{"KORVEL_SCALE", "3", true},
        Case{"KORVEL_SCALE", "0", false}, Case{"KORVEL_FULLSCREEN", "1", true},
        Case{"KORVEL_SHOTS", "/tmp", true}, Case{"KORVEL_SHOTS", "", false},
        Case{"KORVEL_RECORD", "run.GIF", true}, Case{"KORVEL_RECORD", "/tmp", false},
        Case{"KORVEL_RECORD", "1", false}, Case{"KORVEL_RECORD", "dir/.gif", false},
        Case{"KORVEL_RECORD", "", false}, Case{"KORVEL_RECORD", "run.mkv", true},
        Case{"KORVEL_RECORD", "run.MP4", true}, Case{"KORVEL_RECORD", "run.webm", true},
        Case{"KORVEL_RECORD", "run.avi", false}, Case{"KORVEL_RECORD", "dir/.mkv", false},
        Case{"KORVEL_RECORD_HEIGHT", "1080", true}, Case{"KORVEL_RECORD_HEIGHT", "2160", true},
        Case{"KORVEL_RECORD_HEIGHT", "3", true}, Case{"KORVEL_RECORD_HEIGHT", "0", false},
        Case{"KORVEL_RECORD_HEIGHT", "17", false}, Case{"KORVEL_RECORD_HEIGHT", "1081", false},
        Case{"KORVEL_RECORD_HEIGHT", "8640", false}, Case{"KORVEL_RECORD_RATE", "60", true},
        Case{"KORVEL_RECORD_RATE", "0", false}, Case{"KORVEL_RECORD_RATE", "59.94", false},
        Case{"KORVEL_RECORD_FORMAT", "mkv", true}, Case{"KORVEL_RECORD_FORMAT", "webm", true},
        Case{"KORVEL_RECORD_FORMAT", "gif", true}, Case{"KORVEL_RECORD_FORMAT", "a/b.mkv", false},
        Case{"KORVEL_RECORD_FORMAT", "avi", false}, Case{"KORVEL_RECORD_FORMAT", "", false},
        Case{"KORVEL_TRACE", "/tmp/ports.txt", true}, Case{"KORVEL_TRACE", "ports.txt", true},
        Case{"KORVEL_TRACE", "", false},
        Case{"KORVEL_TRACE", "/no/such/directory/ports.txt", false},
        Case{"KORVEL_TRACE", "/tmp", false}, Case{"KORVEL_TRACE", "/tmp/", false},
        Case{"KORVEL_TRACE_FRAMES", "2-5,9", true}, Case{"KORVEL_TRACE_FRAMES", "5-2", false},
        Case{"KORVEL_TRACE_FILTER", "3c9,crtc.start_address,dac[7],call", true},
        Case{"KORVEL_TRACE_FILTER", "", false}, Case{"KORVEL_TRACE_FILTER", "3C9,,seq", false},
        Case{"KORVEL_TRACE_FILTER", "crtc start", false},
        // A name that begins none the trace writes: trace_names_test.cpp.
        Case{"KORVEL_TRACE_FILTER", "3C9A0", false}, Case{"KORVEL_TRACE_FILTER", "10000", false},
        Case{"KORVEL_TRACE_FILTER", "misc,input_status_1,pic,keyboard.data,port_0061", true},
        Case{"KORVEL_TRACE_FILTER", "s,g,attr.index,dac.pel_mask", true},
        Case{"KORVEL_TRACE_LINES", "5000", true}, Case{"KORVEL_TRACE_LINES", "0", false},
        Case{"KORVEL_TRACE_LINES", "many", false}),
    [](const testing::TestParamInfo<Case>& info) {
        // Adding 7 steps past "KORVEL_", so the first row becomes DISPLAY_0; a name in the table
        // must therefore begin with that prefix. The index keeps the names apart where a setting
        // has several rows, since GoogleTest wants them unique.
        return std::string(info.param.name + 7) + "_" + std::to_string(info.index);
    });

// The machine is made in a child because the stop ends its process. Standard error is compared
// whole, newline included, so a second line would fail as well.
TEST(Settings, ABadValueStopsTheMachineWithOneLineAndStatusTwo) {
    auto r = harness::run_in_child([] { test::machine(); }, {{"KORVEL_TIME", "sometimes"}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "korvel: KORVEL_TIME=\"sometimes\" is not valid: expected real or virtual\n");
    EXPECT_EQ(r.out, "");
}

// The path has a good form and only its directory is missing, so the line gives the system's
// reason and not the accepted form.
TEST(Settings, AnUnwritableTraceStopsTheMachineWithOneLineAndStatusTwo) {
    auto r = harness::run_in_child([] { test::machine(); },
                                   {{"KORVEL_TRACE", "/no/such/directory/ports.txt"}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "korvel: KORVEL_TRACE=\"/no/such/directory/ports.txt\" cannot be written: "
                     "No such file or directory\n");
}

// The trace's own settings shape a trace that is not asked for: said in one
// line, and the run goes on; with KORVEL_TRACE, nothing is said.
TEST(Settings, TraceSettingsWithoutTheTraceAreSaid) {
    // `given` plays the part of the environment, `trace` says whether a trace file is set, and
    // `line` is the notice expected, empty for none.
    struct TraceCase {
        std::map<std::string, std::string> given;
        bool trace;
        const char* line;
    };
    // The second row sets two names and expects both in one line; their order is the function's
    // own, as the callback only answers for one name at a time. The last row holds KORVEL_FRAMES,
    // which is no trace setting, so nothing is said even without a trace.
    for (const TraceCase& c : std::vector<TraceCase>{
             {{{"KORVEL_TRACE_FILTER", "crtc"}},
              false,
              "KORVEL_TRACE_FILTER without KORVEL_TRACE: no trace is written"},
             {{{"KORVEL_TRACE_LINES", "10"}, {"KORVEL_TRACE_FRAMES", "2"}},
              false,
              "KORVEL_TRACE_FRAMES, KORVEL_TRACE_LINES without KORVEL_TRACE: no trace is written"},
             {{{"KORVEL_TRACE_FILTER", "crtc"}}, true, ""},
             {{{"KORVEL_FRAMES", "3"}}, false, ""},
         }) {
        pc::Settings s;
        if (c.trace) s.trace_file = "/tmp/t.txt";
        // The lookup is handed in, so the rows need no change to the real environment. A null
        // pointer stands for a name that is not set, as with getenv, and the text returned stays
        // valid because the row outlives the call.
        EXPECT_EQ(pc::trace_settings_unused(s,
                                            [&](const char* name) -> const char* {
                                                auto found = c.given.find(name);
                                                return found == c.given.end()
                                                           ? nullptr
                                                           : found->second.c_str();
                                            }),
                  c.line);
    }
}

// The notice is no stop: the status is 0, and comparing all of standard error shows that the line
// comes just once. The headless display lets the child run without a window.
TEST(Settings, ATraceSettingWithoutTheTraceIsSaidOnceAndTheRunGoesOn) {
    auto r = harness::run_in_child(
        [] { test::machine(); }, {{"KORVEL_DISPLAY", "headless"}, {"KORVEL_TRACE_FILTER", "crtc"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "korvel: KORVEL_TRACE_FILTER without KORVEL_TRACE: no trace is written\n");
    // Its value is held to its form all the same.
    r = harness::run_in_child([] { test::machine(); }, {{"KORVEL_DISPLAY", "headless"},
                                                        {"KORVEL_TRACE_FILTER", "crtc.bogus"}});
    // The group name crtc was enough for an item in the first run, but crtc.bogus begins none of
    // the names, so this run stops. Items are counted from 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "korvel: KORVEL_TRACE_FILTER=\"crtc.bogus\" is not valid: item 1: crtc.bogus "
                     "begins no name the trace writes (did you mean crtc.offset?)\n");
}

// The frames are written as 9, 2, 2 and come back as 2, 2, 9. The two events of frame 2 keep the
// order they were written in, mouse before key, so ordering by frame must not swap equals.
TEST(Settings, ScriptedInputIsKeptInFrameOrder) {
    // The last argument, 1, makes setenv replace a value that is already there.
    setenv("KORVEL_INPUT", "9:key 01; 2:mouse -4 7 2; 2:key 1E", 1);
    pc::Settings s = pc::settings_from_environment();
    ASSERT_EQ(s.input.size(), 3u);
    EXPECT_EQ(s.input[0].frame, 2u);
    EXPECT_EQ(s.input[0].kind, pc::ScriptedEvent::Kind::mouse);
    EXPECT_EQ(s.input[0].dx_eighths, -4 * 8); // pixels, in eighths
    EXPECT_EQ(s.input[0].dy_eighths, 7 * 8);
    EXPECT_EQ(s.input[0].buttons, 2);
    EXPECT_EQ(s.input[1].scan_code, 0x1E);
    EXPECT_EQ(s.input[2].frame, 9u);
}

// Asking about frames 1 to 9 tries both ends of the range and the neighbours of what is listed: 4,
// 6 and 8 must be left out.
TEST(Settings, CaptureFramesSelectListedFramesOnly) {
    setenv("KORVEL_CAPTURE_FRAMES", "1-3,7", 1);
    pc::Settings s = pc::settings_from_environment();
    std::vector<uint32_t> taken;
    for (uint32_t f = 1; f <= 9; ++f)
        if (s.captures(f)) taken.push_back(f);
    EXPECT_EQ(taken, (std::vector<uint32_t>{1, 2, 3, 7}));
}

} // namespace

namespace {

namespace fs = std::filesystem;

// --- names and events that are no setting ---------------------------------------

TEST(SettingNames, AnUnknownKorvelNameStopsWithTheNearestSetting) {
    // A name with the prefix that is no setting stops the run and is not passed over, so a
    // misspelt KORVEL_FRAMES cannot go unnoticed. The value, 100, plays no part in the message.
    auto r = harness::run_in_child([] { test::machine(); },
                                   {{"KORVEL_DISPLAY", "headless"}, {"KORVEL_FRAME", "100"}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "korvel: unknown setting KORVEL_FRAME (did you mean KORVEL_FRAMES?)\n");
}

// An unknown name with the prefix stops the machine, so variables that the tools read must be
// known here too. A name dropped from the known ones fails in this list.
TEST(SettingNames, EverySettingAndEveryToolVariableIsKnown) {
    for (const char* name :
         {"KORVEL_DISPLAY",        "KORVEL_TIME",           "KORVEL_FRAMES",
          "KORVEL_CAPTURE",        "KORVEL_CAPTURE_FRAMES", "KORVEL_INPUT",
          "KORVEL_RECORD_INPUT",   "KORVEL_CLOCK",          "KORVEL_FPU",
          "KORVEL_MOUSE",          "KORVEL_MEMORY",         "KORVEL_SCALE",
          "KORVEL_FULLSCREEN",     "KORVEL_SHOTS",          "KORVEL_RECORD",
          "KORVEL_TRACE",          "KORVEL_INSPECT",        "KORVEL_WEB_DIR",
          "KORVEL_NATIVE_BIN_DIR", "KORVEL_CHROMIUM",       "KORVEL_UPDATE_GOLDEN",
          "KORVEL_RECORD_HEIGHT",  "KORVEL_RECORD_RATE",    "KORVEL_RECORD_FORMAT"})
        EXPECT_EQ(pc::check_setting_name(name), "") << name;
    // The nearest name may be further off than one slip: KORVEL_CAPTURE is reached by dropping
    // four characters, KORVEL_RECORD_INPUT by adding one underscore.
    EXPECT_EQ(pc::check_setting_name("KORVEL_CAPTURE_DIR"),
              "unknown setting KORVEL_CAPTURE_DIR (did you mean KORVEL_CAPTURE?)");
    EXPECT_EQ(pc::check_setting_name("KORVEL_RECORDINPUT"),
              "unknown setting KORVEL_RECORDINPUT (did you mean KORVEL_RECORD_INPUT?)");
}

// The value and the line are std::string because some rows join them from pieces.
struct BadInputCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::string value;
    std::string line; // the error, after "KORVEL_INPUT "
};

// Prints the name alone, which keeps the long value and the control bytes of some rows out of the
// test's output.
void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.name;
}

class BadScriptedInput : public testing::TestWithParam<BadInputCase> {};

// The bad event by its place and its text, never the whole value.
TEST_P(BadScriptedInput, NamesTheEventByPlaceAndText) {
    // The accepted form is the same for all the rows, so a row holds only the part that differs:
    // the place and the text of the event.
    const std::string expected_form =
        " is not valid: expected events separated by ';' or lines, each FRAME:key XX (a "
        "scan-code byte in hex) or FRAME:mouse DX DY [BUTTONS]";
    EXPECT_EQ(pc::check_setting("KORVEL_INPUT", GetParam().value),
              "KORVEL_INPUT " + GetParam().line + expected_form);
}

// Events are counted from 1 and empty pieces are not counted: the blank line in CountedAcrossLines
// is passed over, so 2:mouse 1 is event 2. A long event is cut after 40 characters: "2:mouse " is
// 8, 32 sevens follow, then three dots. In ControlBytes the tab parts the words of the first event
// as a space would, so the second is the bad one; its escape byte and its quote are shown as \x1B
// and \x22.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScriptedInput,
    testing::Values(
        BadInputCase{"Third", "1:key 1E; 2:key 9E; 3:kez 1E; 4:key 01", "event 3: \"3:kez 1E\""},
        BadInputCase{"CountedAcrossLines", "1:key 1E\n\n2:mouse 1\n", "event 2: \"2:mouse 1\""},
        BadInputCase{"Long", "1:key 1E;2:mouse " + std::string(60, '7') + " 0",
                     "event 2: \"2:mouse " + std::string(32, '7') + "...\""},
        BadInputCase{"ControlBytes", "1:key\t1E;2:key \x1b[2J\"",
                     "event 2: \"2:key \\x1B[2J\\x22\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives a test one script file, named input, in a directory of its own.
class InputFile : public testing::Test {
  protected:
    // The stream is a temporary that ends with its statement, so the text is written out and the
    // file closed before the path is handed back. A second call replaces the content of the first.
    std::string write(const std::string& text) {
        std::ofstream(dir.file("input")) << text;
        return dir.file("input");
    }
    test::TempDir dir;
};

// A # starts a comment that runs to the end of its line, so the first line sets no clock although
// it looks like a setting. The events of frames 5, 3 and 7 come back as 3, 5, 7, and the motion in
// eighths: 1.375 * 8 is 11 and -0.5 * 8 is -4.
TEST_F(InputFile, HoldsEventsByLineAndBySemicolonWithComments) {
    // The @ says that the value is the path of a file to read, not the events themselves. setenv
    // copies the text, so the joined string may go at the end of the statement.
    setenv("KORVEL_INPUT",
           ("@" + write("# KORVEL_CLOCK=12:00:00.00\n"
                        "5:key 1E   # a\n"
                        "3:mouse 1.375 -0.5 4; 7:key 9E\n"))
               .c_str(),
           1);
    pc::Settings s = pc::settings_from_environment();
    ASSERT_EQ(s.input.size(), 3u);
    EXPECT_EQ(s.input[0].frame, 3u);
    EXPECT_EQ(s.input[0].dx_eighths, 11);
    EXPECT_EQ(s.input[0].dy_eighths, -4);
    EXPECT_EQ(s.input[0].buttons, 4);
    EXPECT_EQ(s.input[1].scan_code, 0x1E);
    EXPECT_EQ(s.input[2].frame, 7u);
}

TEST_F(InputFile, ThatCannotBeReadOrHasABadLineStopsNamingFileAndLine) {
    const std::string bad = write("1:key 1E\n# fine\n2:key 9E; 3:key XY\n");
    fs::create_directory(dir.file("folder"));
    // Inside this test Case means this pair, a whole value and the whole of standard error, and
    // hides the table row of the same name above.
    struct Case {
        std::string value, err;
    } cases[] = {
        {"@" + bad, "korvel: KORVEL_INPUT=@" + bad +
                        " line 3: \"3:key XY\" is not valid: expected events separated by ';' "
                        "or lines, each FRAME:key XX (a scan-code byte in hex) or FRAME:mouse "
                        "DX DY [BUTTONS]\n"},
        {"@" + dir.file("missing"), "korvel: KORVEL_INPUT=@" + dir.file("missing") +
                                        " cannot be read: No such file or directory\n"},
        {"@" + dir.file("folder"),
         "korvel: KORVEL_INPUT=@" + dir.file("folder") + " cannot be read: Is a directory\n"},
    };
    for (const Case& c : cases) {
        auto r = harness::run_in_child([] { test::machine(); },
                                       {{"KORVEL_DISPLAY", "headless"}, {"KORVEL_INPUT", c.value}});
        EXPECT_EQ(r.status, 2) << c.value;
        EXPECT_EQ(r.err, c.err);
    }
}

// A motion is in pixels with either sign written or none, in eighths.
TEST(ScriptedEventText, AMotionTakesEitherSign) {
    // The motion expected is whole eighths of a pixel, so no rounding enters the comparison.
    struct Row {
        const char* line;
        int32_t dx, dy; // eighths
    };
    // A plus sign changes nothing: +2.5 gives 20, just as 2.5 would. The smallest step is 0.125,
    // which is 1.
    for (Row r : {Row{"1:mouse +3 -3", 24, -24}, Row{"1:mouse -0.125 +0.125", -1, 1},
                  Row{"1:mouse +2.5 0", 20, 0}, Row{"1:mouse 7 +0", 56, 0}}) {
        pc::ScriptedInput in = pc::parse_scripted_input(r.line, true);
        ASSERT_EQ(in.error, "") << r.line;
        // Fatal, because the lines below read the first event, which an empty list does not have.
        ASSERT_EQ(in.events.size(), 1u) << r.line;
        EXPECT_EQ(in.events[0].dx_eighths, r.dx) << r.line;
        EXPECT_EQ(in.events[0].dy_eighths, r.dy) << r.line;
    }
    // Two signs, a sign without digits and a sign after the digits must each leave an error.
    for (const char* bad : {"1:mouse ++3 0", "1:mouse +-3 0", "1:mouse + 0", "1:mouse 3+ 0"})
        EXPECT_NE(pc::parse_scripted_input(bad, true).error, "") << bad;
}

// What a recording writes reads back as the same event.
TEST(ScriptedEventText, ReadsBackAsWritten) {
    // The comparison is of text, so the lines stand in the form that is written: no plus sign and
    // no needless zeros. 4294967295 is the largest frame that 32 bits hold. Buttons that are given
    // as 0 come back as 0, and a motion without buttons comes back without them, so the event must
    // keep the two apart.
    for (const char* line :
         {"1:key 00", "4294967295:key FF", "12:mouse 0 0 0", "3:mouse -1.375 0.5 7",
          "9:mouse 0.125 -0.875", "2:mouse -3 1048576 2"}) {
        pc::ScriptedInput in = pc::parse_scripted_input(line, true);
        ASSERT_EQ(in.error, "") << line;
        ASSERT_EQ(in.events.size(), 1u) << line;
        EXPECT_EQ(pc::format_scripted_event(in.events[0]), line);
    }
}

} // namespace

namespace {

namespace fs = std::filesystem;

// --- the line each rule stops with ---------------------------------------------

// One row per rule: the settings (one, or two that clash) and the one line the
// machine stops with at start, status 2 and nothing else. A value is always
// shown escaped and cut, whatever it holds.
struct StopRow {
    // Shown with a failure, to tell which row it was.
    const char* rule;
    // Added to the headless display that in_child sets first; the order of the pairs is kept.
    harness::Environment env;
    // Without the leading "korvel: " and the newline, so that the same text can be held against
    // the answer of check_setting.
    std::string line;
};

// Sets up one of each kind of path that the rows need: a plain file, a directory with a
// recording's ending, a script with two links to it, a pipe, a file that is too large and an empty
// module. The path in `missing` is named but not made.
class StopLines : public testing::Test {
  protected:
    StopLines() {
        std::ofstream(plain) << "x";
        fs::create_directory(folder_gif);
        fs::create_directory(dir.file("sub"));
        std::ofstream(script) << "1:key 1E\n";
        fs::create_hard_link(script, dir.file("script-link"));
        fs::create_symlink(script, dir.file("script-symlink"));
        // EXPECT and not ASSERT, since GoogleTest's fatal checks cannot be used in a constructor.
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // A sparse file a byte past the most that is read.
        std::ofstream(too_large).close();
        // 16u << 20 is 16,777,216, the 16 MiB that the row's message names; the one byte more puts
        // the file past it.
        fs::resize_file(too_large, (16u << 20) + 1);
        // Left empty on purpose: the loader finds the file and refuses it as too short, which
        // gives the row a steady reason to expect.
        std::ofstream(module).close();
    }

    // Runs `body` in a child with `env` added, headless, for 10 s at most: a
    // setting that holds the start for ever fails here too.
    static harness::ChildResult in_child(const std::function<void()>& body,
                                         const harness::Environment& env) {
        // The row's own pairs go after this one. Rows that set KORVEL_DISPLAY themselves, such as
        // tv, expect their value to be the one that counts.
        harness::Environment all{{"KORVEL_DISPLAY", "headless"}};
        all.insert(all.end(), env.begin(), env.end());
        harness::Started child = harness::start_in_child(body, all);
        // Kept apart from the status, so that a start that hangs is reported as such and not only
        // as a wrong status.
        bool timed_out = false;
        harness::ChildResult r = harness::finish(child, 10, &timed_out);
        EXPECT_FALSE(timed_out) << "it never ends";
        return r;
    }

    // Must stay ahead of the paths below: members are made in the order they are declared, and the
    // paths are built from this one. They are all ready before the constructor's body makes the
    // files.
    test::TempDir dir;
    const std::string missing = dir.file("missing"), plain = dir.file("plain"),
                      folder_gif = dir.file("folder.gif"), script = dir.file("script"),
                      fifo = dir.file("fifo"), too_large = dir.file("too-large"),
                      module = dir.file("\x1b[2Jmodule.so");
};

// Each row starts a machine of its own in a child, and the files are shared by all the rows, so no
// row may change them. The checks after the loop look for just that.
TEST_F(StopLines, OneRowPerRule) {
    const std::string absent = ": No such file or directory";
    // 127 * 1024 is 130,048 characters, far past what a message shows. It is also longer than a
    // path may be, hence "File name too long" in the capture row that uses it.
    const std::string long_value(127 * 1024, 'x');
    // A value is cut after 256 characters and three dots are added. The same bound holds for a
    // name, prefix included: "KORVEL_" is 7 characters, so 249 of the x are left in the row with
    // the long name.
    const std::string shown_long = std::string(256, 'x') + "...";
    const std::string own_file = ": give each its own file";
    // Where a path holds a control byte, the environment gets the raw byte and the line its
    // written form: a newline goes in and \x0A is expected, so the message stays one line. The
    // clash rows reach one file by its own path, through "..", by a hard link and by a symbolic
    // link, so comparing the texts of the paths would not find them. In the last row the file does
    // not exist yet, and the two writers must still be seen to meet.
    const StopRow rows[] = {
        {"a word of a list",
         {{"KORVEL_DISPLAY", "tv"}},
         "KORVEL_DISPLAY=\"tv\" is not valid: expected window or headless"},
        {"a frame from 1",
         {{"KORVEL_FRAMES", "0"}},
         "KORVEL_FRAMES=\"0\" is not valid: expected a frame number from 1"},
        {"a clock",
         {{"KORVEL_CLOCK", "24:00:00.00"}},
         "KORVEL_CLOCK=\"24:00:00.00\" is not valid: expected a time of day HH:MM:SS.hh, such "
         "as 13:45:00.00"},
        {"an event",
         {{"KORVEL_INPUT", "1:key 1E;2:mouse 5"}},
         "KORVEL_INPUT event 2: \"2:mouse 5\" is not valid: expected events separated by ';' or "
         "lines, each FRAME:key XX (a scan-code byte in hex) or FRAME:mouse DX DY [BUTTONS]"},
        {"a value of any length, cut",
         {{"KORVEL_DISPLAY", long_value}},
         "KORVEL_DISPLAY=\"" + shown_long + "\" is not valid: expected window or headless"},
        {"a name of any length, cut",
         {{"KORVEL_" + long_value, "1"}},
         "unknown setting KORVEL_" + std::string(249, 'x') + "... (did you mean KORVEL_DISPLAY?)"},

        {"a capture directory that is missing",
         {{"KORVEL_CAPTURE", missing}},
         "KORVEL_CAPTURE=\"" + missing + "\" cannot be written" + absent},
        {"a capture directory that is a file",
         {{"KORVEL_CAPTURE", plain}},
         "KORVEL_CAPTURE=\"" + plain + "\" cannot be written: not a directory"},
        {"a capture directory, escaped",
         {{"KORVEL_CAPTURE", dir.file("a\nb\x1b[31m")}},
         "KORVEL_CAPTURE=\"" + dir.file("a\\x0Ab\\x1B[31m") + "\" cannot be written" + absent},
        {"a capture directory, cut",
         {{"KORVEL_CAPTURE", long_value}},
         "KORVEL_CAPTURE=\"" + shown_long + "\" cannot be written: File name too long"},
        {"an inspection directory, escaped",
         {{"KORVEL_INSPECT", dir.file("\x1b]0;t\a")}},
         "KORVEL_INSPECT=\"" + dir.file("\\x1B]0;t\\x07") + "\" cannot be written" + absent},
        {"an inspection directory that is a file",
         {{"KORVEL_INSPECT", plain}},
         "KORVEL_INSPECT=\"" + plain + "\" cannot be written: not a directory"},
        {"a screenshot directory, at start",
         {{"KORVEL_SHOTS", missing}},
         "KORVEL_SHOTS=\"" + missing + "\" cannot be written" + absent},

        {"a recording's extension",
         {{"KORVEL_RECORD", dir.file("run.png")}},
         "KORVEL_RECORD=\"" + dir.file("run.png") +
             "\" is not valid: expected a file name ending in .gif, .mkv, .mp4 or .webm"},
        {"a recording in a missing directory, escaped",
         {{"KORVEL_RECORD", missing + "\n/run.gif"}},
         "KORVEL_RECORD=\"" + missing + "\\x0A/run.gif\" cannot be written" + absent},
        {"a recording that is a directory",
         {{"KORVEL_RECORD", folder_gif}},
         "KORVEL_RECORD=\"" + folder_gif + "\" cannot be written: Is a directory"},
        {"a trace in a missing directory, escaped",
         {{"KORVEL_TRACE", missing + "\r/ports"}},
         "KORVEL_TRACE=\"" + missing + "\\x0D/ports\" cannot be written" + absent},
        {"a trace without a name",
         {{"KORVEL_TRACE", dir.path() + "/"}},
         "KORVEL_TRACE=\"" + dir.path() +
             "/\" is not valid: expected a file path whose directory exists and is writable"},
        {"an input recording in a missing directory",
         {{"KORVEL_RECORD_INPUT", missing + "/in"}},
         "KORVEL_RECORD_INPUT=\"" + missing + "/in\" cannot be written" + absent},

        {"a window module, escaped",
         {{"DISPLAY", ":4711"}, {"KORVEL_DISPLAY", "window"}, {"KORVEL_WINDOW_MODULE", module}},
         "KORVEL_DISPLAY=window, but no window can be opened: the window module " +
             dir.file("\\x1B[2Jmodule.so") + ": file too short"},

        {"an input file that is a device",
         {{"KORVEL_INPUT", "@/dev/zero"}},
         "KORVEL_INPUT=@/dev/zero cannot be read: not a regular file"},
        {"an input file that is a pipe without a writer",
         {{"KORVEL_INPUT", "@" + fifo}},
         "KORVEL_INPUT=@" + fifo + " cannot be read: not a regular file"},
        {"an input file past the bound",
         {{"KORVEL_INPUT", "@" + too_large}},
         "KORVEL_INPUT=@" + too_large +
             " cannot be read: larger than 16 MiB, the most that is read"},

        {"the input file recorded over",
         {{"KORVEL_INPUT", "@" + script}, {"KORVEL_RECORD_INPUT", script}},
         "KORVEL_RECORD_INPUT=\"" + script + "\" is the file KORVEL_INPUT reads" + own_file},
        {"the input file recorded over by another name",
         {{"KORVEL_INPUT", "@" + script}, {"KORVEL_RECORD_INPUT", dir.path() + "/sub/../script"}},
         "KORVEL_RECORD_INPUT=\"" + dir.path() + "/sub/../script\" is the file KORVEL_INPUT reads" +
             own_file},
        {"the input file recorded over through a hard link",
         {{"KORVEL_INPUT", "@" + script}, {"KORVEL_RECORD_INPUT", dir.file("script-link")}},
         "KORVEL_RECORD_INPUT=\"" + dir.file("script-link") + "\" is the file KORVEL_INPUT reads" +
             own_file},
        {"the input file recorded over through a symbolic link",
         {{"KORVEL_INPUT", "@" + dir.file("script-symlink")}, {"KORVEL_RECORD_INPUT", script}},
         "KORVEL_RECORD_INPUT=\"" + script + "\" is the file KORVEL_INPUT reads" + own_file},
        {"two writers of one new file",
         {{"KORVEL_RECORD_INPUT", dir.file("both")}, {"KORVEL_TRACE", dir.path() + "/sub/../both"}},
         "KORVEL_TRACE=\"" + dir.path() + "/sub/../both\" is the file KORVEL_RECORD_INPUT writes" +
             own_file},
    };
    for (const StopRow& row : rows) {
        // Without it a failure in the loop would give the line of the check but not the row.
        SCOPED_TRACE(row.rule);
        harness::ChildResult r = in_child([] { test::machine(); }, row.env);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "korvel: " + row.line + "\n");
        EXPECT_EQ(r.out, "");
        // A row with one setting is also put to check_setting, which must answer with the same
        // words. Clashes take two settings and are left out, and so is the row whose name is
        // itself of great length, by the bound of 64.
        if (row.env.size() == 1 && row.env[0].first.size() < 64) {
            const auto& [name, value] = row.env[0];
            // Asked in a child as well, so the time limit also covers a check that hangs, on the
            // pipe for example. The answer comes back through standard output, and the environment
            // adds nothing but the headless display.
            r = in_child([&] { std::fputs(pc::check_setting(name, value).c_str(), stdout); }, {});
            EXPECT_EQ(r.out, row.line) << "as the page is told";
        }
    }
    // This is the new file that the last row gives to two writers.
    EXPECT_FALSE(fs::exists(dir.file("both"))) << "nothing is written before the stop";
    // Opening the script for writing would have emptied it, so finding its one event still there
    // shows that the clash rows stopped before that.
    std::ifstream kept(script);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "1:key 1E\n");
}

} // namespace

// KORVEL_BREAK: each condition names a register as the port trace does, a
// port, or a DAC entry; a name that is none is refused with the nearest that
// is, and a value that cannot be written there with the form it takes.
struct BreakCase {
    const char* value;
    const char* refusal; // empty: taken
};

// Shows the value of a failing row. The test names carry only the index, as the values hold dots
// and brackets that a test name may not.
void PrintTo(const BreakCase& c, std::ostream* os) {
    *os << c.value;
}

class BreakConditions : public testing::TestWithParam<BreakCase> {};

// The row holds only what follows "is not valid: ". For dac[256] the whole error is
// KORVEL_BREAK="dac[256]" is not valid: condition 1: a DAC entry is dac[0] to dac[255].
TEST_P(BreakConditions, AreTakenOrRefusedNamingTheNearestRegister) {
    const BreakCase& c = GetParam();
    const std::string error = pc::check_setting("KORVEL_BREAK", c.value);
    // Looks at the first character: an empty refusal means that the value must be taken.
    if (*c.refusal == 0) {
        EXPECT_EQ(error, "");
    } else {
        EXPECT_EQ(error,
                  std::string("KORVEL_BREAK=\"") + c.value + "\" is not valid: " + c.refusal);
    }
}

// Conditions are parted by a comma or a semicolon and counted from 1: in "3C9; seq.mapmask=0F" the
// first is good, so the refusal names condition 2. An entry's index is decimal, with 255 the last,
// while values are hex: 0F is taken and 100 is more than a byte. A colour needs all six digits, so
// 3F0000 passes, and 40 is refused with the form it should have.
INSTANTIATE_TEST_SUITE_P(
    Table, BreakConditions,
    testing::Values(
        BreakCase{"crtc.start_address_high", ""}, BreakCase{"3C9", ""}, BreakCase{"dac[7]", ""},
        BreakCase{"seq.map_mask=0F", ""}, BreakCase{"attr.mode_control=41, misc_output", ""},
        BreakCase{"dac[255]=3F0000", ""},
        BreakCase{"crtc.start_adress_high",
                  "condition 1: it names no register or port (did you mean "
                  "crtc.start_address_high?)"},
        BreakCase{"3C9; seq.mapmask=0F",
                  "condition 2: it names no register or port (did you mean seq.map_mask?)"},
        BreakCase{"gc.bitmask", "condition 1: it names no register or port (did you mean "
                                "gc.bit_mask?)"},
        BreakCase{"seq.map_mask=100", "condition 1: the value is a byte in hex, 00 to FF"},
        BreakCase{"dac[256]", "condition 1: a DAC entry is dac[0] to dac[255]"},
        BreakCase{"dac[7]=40", "condition 1: a DAC entry's colour is six hex digits RRGGBB, "
                               "each pair 00 to 3F"},
        BreakCase{"", "no condition: expected a register, a port or dac[N]"}),
    [](const testing::TestParamInfo<BreakCase>& info) { return std::to_string(info.index); });

// The table above asks check_setting alone; this shows that a machine at its start refuses the
// same value in the same words, behind "korvel: " and with status 2.
TEST(Settings, AMisspeltBreakStopsTheRunAtStartWithTheNearestName) {
    auto r = harness::run_in_child([] { test::machine(); },
                                   {{"KORVEL_BREAK", "crtc.start_adress_high"}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "korvel: KORVEL_BREAK=\"crtc.start_adress_high\" is not valid: condition 1: "
                     "it names no register or port (did you mean crtc.start_address_high?)\n");
}
