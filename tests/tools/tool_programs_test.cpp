// The tools as a user meets them: the command line, and what they leave on
// the disk when all goes well and when a write fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "harness/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct ToolCase {
    const char* name;
    const char* usage;
    const char* operand;              // the output a run is given, in its directory
    std::vector<std::string> written; // the files that run writes, by path from the directory
};

void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.name;
}

const ToolCase mktrigdat{"mktrigdat",
                         "usage: mktrigdat OUTPUT [RECORDS]  (RECORDS 1..32767, default 1440)",
                         "trig.dat",
                         {"trig.dat"}};
const ToolCase mkwallpaper{"mkwallpaper",
                           "usage: mkwallpaper DIRECTORY",
                           ".",
                           {"bulge_wp.000", "bulge_wp.001", "bulge_wp.002"}};

// How the child is set up before the tool replaces it.
struct Limits {
    rlim_t file_size = RLIM_INFINITY;
    mode_t umask = 022;
};

harness::ChildResult run_tool(const std::string& tool, const std::vector<std::string>& args,
                              const std::string& dir, Limits limits = {}) {
    return harness::run_in_child([&] {
        if (chdir(dir.c_str()) != 0) _exit(126);
        umask(limits.umask);
        test::disk_full_after(limits.file_size);
        const std::string path = std::string(KORVEL_TOOLS_DIR) + "/korvel-" + tool;
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        std::perror("execv");
        _exit(127);
    });
}

// Every entry under dir, hidden ones included, with what it holds.
std::map<std::string, std::vector<uint8_t>> contents(const std::string& dir) {
    std::map<std::string, std::vector<uint8_t>> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        found[e.path().lexically_relative(dir).string()] =
            e.is_regular_file() ? test::read_bytes(e.path().string()) : std::vector<uint8_t>{};
    return found;
}

mode_t mode_of(const std::string& path) {
    struct stat s {};
    EXPECT_EQ(stat(path.c_str(), &s), 0) << path;
    return s.st_mode & 07777;
}

const std::vector<uint8_t> earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};

class ToolProgram : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolProgram, AnswersHelpAndVersionOnStandardOutputAndWritesNothing) {
    const ToolCase& c = GetParam();
    test::TempDir dir;
    auto help = run_tool(c.name, {"--help"}, dir.path());
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind(std::string(c.usage) + "\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    auto version = run_tool(c.name, {"--version"}, dir.path());
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "korvel-" + std::string(c.name) + " " KORVEL_VERSION "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(contents(dir.path()).empty()) << "no file named after an option";
}

// A write that fails part way, over an earlier file or where there was none,
// leaves the directory as it was and says which file and why.
TEST_P(ToolProgram, AFailedWriteLeavesTheDirectoryAsItWas) {
    const ToolCase& c = GetParam();
    for (bool with_earlier : {false, true}) {
        SCOPED_TRACE(with_earlier ? "over an earlier file" : "into an empty directory");
        test::TempDir dir;
        if (with_earlier) dir.write(c.written[0], earlier);
        const auto before = contents(dir.path());
        auto r = run_tool(c.name, {c.operand}, dir.path(), {.file_size = 4096});
        EXPECT_EQ(r.status, 1);
        const std::string named =
            std::string(c.operand) == "." ? "./" + c.written[0] : c.written[0];
        EXPECT_EQ(r.err, std::string(c.name) + ": cannot write " + named + ": " +
                             std::strerror(EFBIG) + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(contents(dir.path()), before);
    }
}

// The whole output replaces an earlier file, which keeps its permissions;
// new files get those the umask allows, and no temporary file stays behind.
TEST_P(ToolProgram, ReplacesEarlierFilesWholeAndLeavesNothingElse) {
    const ToolCase& c = GetParam();
    test::TempDir dir;
    const std::string& replaced = c.written.back();
    dir.write(replaced, earlier);
    ASSERT_EQ(chmod(dir.file(replaced).c_str(), 0604), 0);
    auto r = run_tool(c.name, {c.operand}, dir.path(), {.umask = 027});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> names;
    for (const auto& [name, bytes] : contents(dir.path())) names.push_back(name);
    EXPECT_EQ(names, c.written);
    for (const std::string& name : c.written) {
        // The build ran the same tool into build/bin.
        EXPECT_EQ(test::read_bytes(dir.file(name)),
                  test::read_bytes(std::string(KORVEL_BIN_DIR) + "/" + name))
            << name;
        EXPECT_EQ(mode_of(dir.file(name)), name == replaced ? 0604 : 0640) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolProgram, testing::Values(mktrigdat, mkwallpaper),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    const ToolCase* tool;
    std::vector<std::string> args;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedCommandLine : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, GetsTheUsageLineAndStatusTwoAndWritesNothing) {
    const RefusedCase& c = GetParam();
    test::TempDir dir;
    auto r = run_tool(c.tool->name, c.args, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string(c.tool->usage) + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contents(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCommandLine,
    testing::Values(RefusedCase{"TrigUnknownOption", &mktrigdat, {"--records=6"}},
                    RefusedCase{"TrigUnknownOptionAfterTheOutput", &mktrigdat, {"trig.dat", "-v"}},
                    RefusedCase{"TrigMisspeltHelp", &mktrigdat, {"--hlep"}},
                    RefusedCase{"WallpaperNoDirectory", &mkwallpaper, {}},
                    // Joined with the names, an empty directory is the root.
                    RefusedCase{"WallpaperEmptyDirectory", &mkwallpaper, {""}},
                    RefusedCase{"WallpaperTwoDirectories", &mkwallpaper, {".", "."}},
                    RefusedCase{"WallpaperUnknownOption", &mkwallpaper, {"-o", "."}},
                    RefusedCase{"WallpaperLoneDash", &mkwallpaper, {"-"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolCommandLine, ADoubleDashLetsAnOutputStartWithADash) {
    test::TempDir dir;
    auto r = run_tool("mktrigdat", {"--", "-trig.dat", "6"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    // Six records and the one of the full turn.
    EXPECT_EQ(test::read_bytes(dir.file("-trig.dat")).size(), 4u + 8u * 7);
}

// A link to the output is kept, and the file it leads to replaced.
TEST(ToolOutput, WritesThroughALinkToTheFileItLeadsTo) {
    test::TempDir dir;
    fs::create_directory(dir.file("data"));
    dir.write("data/trig.dat", earlier);
    fs::create_symlink("data/trig.dat", dir.file("trig.dat"));
    auto r = run_tool("mktrigdat", {"trig.dat", "6"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir.file("trig.dat")));
    EXPECT_EQ(test::read_bytes(dir.file("data/trig.dat")).size(), 4u + 8u * 7);
    EXPECT_EQ(contents(dir.path()).size(), 3u) << "data, data/trig.dat and the link";
}

// What mktrigdat writes, of any count, serves both programs on a machine
// without a coprocessor: the starfield reads 1440 steps from it, the bulge
// 720, and fewer than half as many records as steps reach the record after
// the last.
using DemoAndCount = std::tuple<std::string, int>;

class TrigDatOfTheTool : public testing::TestWithParam<DemoAndCount> {};

TEST_P(TrigDatOfTheTool, RunsTheDemoBesideItWithoutACoprocessor) {
    const auto& [demo, records] = GetParam();
    test::TempDir dir;
    auto made = run_tool("mktrigdat", {"trig.dat", std::to_string(records)}, dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
    for (const char* name : {"bulge_wp.000", "bulge_wp.001", "bulge_wp.002"})
        fs::create_symlink(std::string(KORVEL_BIN_DIR) + "/" + name, dir.file(name));
    // A copy, not a link: a program finds its files beside the executable
    // itself, wherever a link to it lies.
    fs::copy_file(std::string(KORVEL_BIN_DIR) + "/" + demo, dir.file(demo));
    auto r = harness::run_program(dir.file(demo), {},
                                  {{"KORVEL_DISPLAY", "headless"},
                                   {"KORVEL_TIME", "virtual"},
                                   {"KORVEL_FPU", "0"},
                                   {"KORVEL_FRAMES", "3"}});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Counts, TrigDatOfTheTool,
                         testing::Combine(testing::Values("starfield", "bulge"),
                                          testing::Values(1, 2, 100, 360, 720, 1440)),
                         [](const testing::TestParamInfo<DemoAndCount>& info) {
                             return std::get<0>(info.param) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "_records";
                         });

} // namespace
