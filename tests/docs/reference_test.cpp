// What the reference (docs/reference.md) says, against what the code does.
// Each test finds the words it checks in the reference, so that a change to
// either side without the other fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "harness/child_process.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/reference.h"
#include "tests/support/temp_dir.h"
#include <korvel/korvel.h>

namespace {

namespace fs = std::filesystem;
using korvel::Point3;

std::string reference() {
    return test::reference_text();
}

void expect_said(const std::string& words) {
    EXPECT_NE(reference().find(words), std::string::npos)
        << "the reference no longer says: " << words;
}

// --- turning and projecting points ---------------------------------------------

struct Example {
    const char* routine;
    Point3 point;
    bool fixed; // the point is 16.16
    int32_t a1, a2, a3;
    const char* about; // "the eye", "the origin", or "" for `centre`
    Point3 centre;     // rotate_points_about's centre, project_points' move
    Point3 result;     // in the point's own form (16.16 for rotate_points_fixed)
    bool projects;
    int32_t sx, sy;
    // Runs the routine on `p`; the screen position, where it projects.
    std::function<void(const Example&, Point3& p, int32_t& sx, int32_t& sy)> run;
};

void PrintTo(const Example& e, std::ostream* os) {
    *os << e.routine;
}

std::string number(int32_t v, bool fixed) {
    char text[32];
    if (fixed)
        std::snprintf(text, sizeof text, "%g", v / 65536.0);
    else
        std::snprintf(text, sizeof text, "%d", v);
    return text;
}

std::string triple(const Point3& p, bool fixed) {
    return "(" + number(p.x, fixed) + ", " + number(p.y, fixed) + ", " + number(p.z, fixed) + ")";
}

// The example as a row of the reference's table.
std::string row(const Example& e) {
    const bool moves = std::string(e.routine) == "project_points";
    std::string angles =
        moves ? ""
              : std::to_string(e.a1) + ", " + std::to_string(e.a2) + ", " + std::to_string(e.a3);
    std::string about = *e.about ? e.about : triple(e.centre, false);
    if (moves) about = "moved by " + about;
    const bool result_fixed = e.fixed && std::string(e.routine) == "rotate_points_fixed";
    std::string shown =
        e.projects ? "(" + std::to_string(e.sx) + ", " + std::to_string(e.sy) + ")" : "";
    std::string r = "| `" + std::string(e.routine) + "` | " + triple(e.point, e.fixed) + " | " +
                    angles + " | " + about + " | " + triple(e.result, result_fixed) + " | " +
                    shown + " |";
    // An empty cell is one space between its bars, as the reference has it.
    std::string flat;
    for (char c : r)
        if (!(c == ' ' && !flat.empty() && flat.back() == ' ')) flat += c;
    return flat;
}

void turn_about_eye(const Example& e, Point3& p, int32_t&, int32_t&) {
    korvel::rotate_points(1, &p, e.a1, e.a2, e.a3);
}
void turn_fixed_about_eye(const Example& e, Point3& p, int32_t&, int32_t&) {
    korvel::rotate_points_fixed(1, &p, e.a1, e.a2, e.a3);
}
void turn_about_centre(const Example& e, Point3& p, int32_t&, int32_t&) {
    korvel::rotate_points_about(1, &p, e.centre, e.a1, e.a2, e.a3);
}
void turn_and_project(const Example& e, Point3& p, int32_t& sx, int32_t& sy) {
    const Point3 source = p;
    korvel::rotate_project_points(1, &source, &p, &sx, &sy, e.a1, e.a2, e.a3);
}
void turn_and_project_fixed(const Example& e, Point3& p, int32_t& sx, int32_t& sy) {
    const Point3 source = p;
    korvel::rotate_project_points_fixed(1, &source, &p, &sx, &sy, e.a1, e.a2, e.a3);
}
void move_and_project(const Example& e, Point3& p, int32_t& sx, int32_t& sy) {
    korvel::project_points(1, &p, &sx, &sy, e.centre.x, e.centre.y, e.centre.z);
}

constexpr int32_t one = 65536;
constexpr Point3 none{0, 0, 0};

// One example a row, as the reference's table has them.
// clang-format off
const Example examples[] = {
    {"rotate_points", {0, 10, 0}, false, 360, 0, 0, "the eye", none, {0, -256, -246}, false, 0, 0,
     turn_about_eye},
    {"rotate_points", {10, 0, -256}, false, 0, 360, 0, "the eye", none, {0, 0, -246}, false, 0, 0,
     turn_about_eye},
    {"rotate_points", {10, 0, -256}, false, 0, 0, 360, "the eye", none, {0, 10, -256}, false, 0,
     0, turn_about_eye},
    {"rotate_points_fixed", {10 * one, 0, -256 * one}, true, 0, 360, 0, "the eye", none,
     {0, 0, -246 * one}, false, 0, 0, turn_fixed_about_eye},
    {"rotate_points_about", {50, 0, 300}, false, 0, 360, 0, "", {0, 0, 300}, {0, 0, 350}, false,
     0, 0, turn_about_centre},
    {"rotate_points_about", {0, 10, 300}, false, 360, 0, 0, "", {0, 0, 300}, {0, 0, 310}, false,
     0, 0, turn_about_centre},
    {"rotate_project_points", {10, 0, 0}, false, 0, 360, 0, "the origin", none, {0, 0, -10}, true,
     160, 120, turn_and_project},
    {"rotate_project_points", {0, 10, 0}, false, 360, 360, 0, "the origin", none, {10, 0, 0}, true,
     170, 120, turn_and_project},
    {"rotate_project_points", {100, 0, 0}, false, 0, 0, 180, "the origin", none, {71, 71, 0}, true,
     231, 191, turn_and_project},
    {"rotate_project_points_fixed", {3 * one / 2, -one / 2, -255 * one}, true, 0, 0, 0,
     "the origin", none, {2, 0, -255}, true, 544, -8, turn_and_project_fixed},
    {"project_points", {100, 50, 0}, false, 0, 0, 0, "", none, {100, 50, 0}, true, 260, 170,
     move_and_project},
    {"project_points", {100, 50, 256}, false, 0, 0, 0, "", none, {100, 50, 256}, true, 210, 145,
     move_and_project},
    {"project_points", {7, -9, -256}, false, 0, 0, 0, "", none, {7, -9, -256}, true, 160, 120,
     move_and_project},
    {"project_points", {3, 1, -257}, false, 0, 0, 0, "", none, {3, 1, -257}, true, -608, -136,
     move_and_project},
    {"project_points", {90, 40, -10}, false, 0, 0, 0, "", {10, 10, 10}, {100, 50, 0}, true, 260,
     170, move_and_project},
};
// clang-format on

class ReferencePoints : public testing::TestWithParam<Example> {
  protected:
    void SetUp() override {
        test::start_machine_with([](pc::Settings& s) { s.fpu = true; });
        korvel::init_trig(1440, "unused");
        korvel::focal_length = 256;
        korvel::center_x = 160;
        korvel::center_y = 120;
    }
};

TEST_P(ReferencePoints, TheWorkedExampleIsWhatTheRoutineGives) {
    const Example& e = GetParam();
    Point3 p = e.point;
    int32_t sx = 0, sy = 0;
    e.run(e, p, sx, sy);
    EXPECT_EQ(p.x, e.result.x);
    EXPECT_EQ(p.y, e.result.y);
    EXPECT_EQ(p.z, e.result.z);
    if (e.projects) {
        EXPECT_EQ(sx, e.sx);
        EXPECT_EQ(sy, e.sy);
    }
    expect_said(row(e));
}

INSTANTIATE_TEST_SUITE_P(Rows, ReferencePoints, testing::ValuesIn(examples),
                         [](const testing::TestParamInfo<Example>& info) {
                             return std::string(info.param.routine) + "_" +
                                    std::to_string(info.index);
                         });

// --- where trig.dat is looked for ------------------------------------------------

// The starfield copied alone into a directory, where it finds no trig.dat,
// so that its fatal error names the file it looked for.
struct Installed {
    test::TempDir dir;
    std::string program = dir.file("starfield");
    Installed() {
        fs::copy_file(KORVEL_BIN_DIR "/starfield", program);
        fs::permissions(program, fs::perms::owner_all, fs::perm_options::add);
    }
};

// Runs `file` (through PATH when it has no '/') with `argv0` (none: no
// arguments at all) from `cwd`, without a coprocessor.
harness::ChildResult start(const std::string& file, const char* argv0, const std::string& path,
                           const std::string& cwd) {
    return harness::run_in_child(
        [&] {
            if (chdir(cwd.c_str()) != 0) _exit(126);
            std::vector<char*> argv;
            if (argv0) argv.push_back(const_cast<char*>(argv0));
            argv.push_back(nullptr);
            execvp(file.c_str(), argv.data());
            _exit(127);
        },
        // Three frames, should it find a table and run.
        {{"PATH", path},
         {"KORVEL_FPU", "0"},
         {"KORVEL_DISPLAY", "headless"},
         {"KORVEL_FRAMES", "3"}});
}

// The current directory has a trig.dat the program would take if it looked
// there; it must name the one beside its own file instead.
TEST(ReferenceTrigDat, AProgramStartedByABareNameLooksBesideItsOwnFile) {
    expect_said("A program started by a bare name, found through `PATH`, looks beside its own "
                "file too: `starfield` typed in any directory reads the `trig.dat` beside the "
                "installed `starfield`.");
    Installed installed;
    test::TempDir elsewhere;
    fs::copy_file(KORVEL_BIN_DIR "/trig.dat", elsewhere.file("trig.dat"));
    auto r = start("starfield", "starfield", installed.dir.path(), elsewhere.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nUnable to open file: " +
                         installed.dir.file("trig.dat") + "\n");
}

TEST(ReferenceTrigDat, ThroughALinkItIsTheDirectoryOfTheFileTheLinkLeadsTo) {
    expect_said("Through a symbolic link it is the directory of the file the link leads to.");
    Installed installed;
    test::TempDir links;
    fs::create_symlink(installed.program, links.file("starfield"));
    fs::copy_file(KORVEL_BIN_DIR "/trig.dat", links.file("trig.dat"));
    auto r = start("starfield", "starfield", links.path(), links.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nUnable to open file: " +
                         installed.dir.file("trig.dat") + "\n");
}

TEST(ReferenceTrigDat, WithoutAnyArgumentItLooksBesideItsOwnFileToo) {
    expect_said("Started with no arguments at all, not even its name, it looks there too: Linux "
                "gives it an empty `argv[0]`, which is still its own.");
    Installed installed;
    test::TempDir elsewhere;
    fs::copy_file(KORVEL_BIN_DIR "/trig.dat", elsewhere.file("trig.dat"));
    auto r = start(installed.program, nullptr, "/nonexistent", elsewhere.path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nUnable to open file: " +
                         installed.dir.file("trig.dat") + "\n");
}

// A path that is not the program's own argv[0] is taken as it is; without a
// '/', the name alone is looked for in the current directory.
TEST(ReferenceTrigDat, AnyOtherPathIsTakenAsItIs) {
    expect_said("Any other path is taken as it is: its directory, through the last `/`, or the "
                "current directory when it has none.");
    char out[64];
    korvel::path_join("/somewhere/else/prog", "trig.dat", out, sizeof out);
    EXPECT_STREQ(out, "/somewhere/else/trig.dat");
    korvel::path_join("prog", "trig.dat", out, sizeof out);
    EXPECT_STREQ(out, "trig.dat");
}

// --- the way out -----------------------------------------------------------------

TEST(ReferenceErrors, AFatalErrorShowsTheScreenTellsStandardErrorAndExitsWithOne) {
    expect_said("fatal_error writes its message on the text screen and one line on standard "
                "error, and exits with status 1.");
    expect_said("writes one line on standard error for whoever started the program: its name "
                "and the message on one line, `starfield: Unable to open file: "
                "/home/me/bin/trig.dat`. The exit status is 1.");
    Installed installed;
    auto r = start(installed.program, "starfield", "/nonexistent", installed.dir.path());
    const std::string message = "Unable to open file: " + installed.dir.file("trig.dat");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\n" + message + "\n");
    EXPECT_EQ(r.err, "starfield: " + message + "\n");
}

// --- the tool ----------------------------------------------------------------------

TEST(ReferenceTool, TheTrigDatToolIsCalledAsItIsInstalled) {
    expect_said("The `korvel-mktrigdat` tool makes it: korvel-mktrigdat OUTPUT [RECORDS]");
    EXPECT_EQ(reference().find("`mktrigdat`"), std::string::npos) << "the tool's old name";
    test::TempDir dir;
    auto r =
        harness::run_program(KORVEL_TOOLS_DIR "/korvel-mktrigdat", {dir.file("trig.dat"), "7"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::error_code error;
    // Seven records and the record after the last, the full turn.
    EXPECT_EQ(fs::file_size(dir.file("trig.dat"), error), 4u + 8u * 8u);
}

} // namespace
