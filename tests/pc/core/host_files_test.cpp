/*
 * Holds the helpers for host paths to real files: whether a directory or a new file can be
 * written, whether a file can be read within a bound, and whether two paths mean one file. Each
 * test builds its own small tree in a temporary directory and compares the answers with what that
 * tree calls for. The problem and read helpers answer with a text, and an empty one means no
 * problem. The texts are compared whole, so a change of a single word in one fails here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/core/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(DirectoryProblem, IsNoneForAWritableDirectoryAndLeavesItAsItWas) {
    test::TempDir dir;
    EXPECT_EQ(pc::directory_problem(dir.path()), "");
    // Looked at before the test puts its own file in the directory, so whatever is found here was
    // left by the call above.
    EXPECT_TRUE(fs::is_empty(dir.path())) << "the probe file is taken away";
    EXPECT_EQ(pc::directory_problem(dir.file("missing")), "No such file or directory");
    std::ofstream(dir.file("plain")) << "x";
    EXPECT_EQ(pc::directory_problem(dir.file("plain")), "not a directory");
}

TEST(NewFileProblem, NamesTheDirectoryOrTheNameThatStandsInTheWay) {
    test::TempDir dir;
    fs::create_directory(dir.file("folder"));
    std::ofstream(dir.file("old")) << "x";
    EXPECT_EQ(pc::new_file_problem(dir.file("new")), "");
    EXPECT_EQ(pc::new_file_problem(dir.file("old")), "") << "made anew";
    EXPECT_EQ(pc::new_file_problem(dir.file("folder")), "Is a directory");
    EXPECT_EQ(pc::new_file_problem(dir.file("missing/new")), "No such file or directory");
    // The parent of this path is the plain file made above, so the answer is about the parent and
    // not about the last name.
    EXPECT_EQ(pc::new_file_problem(dir.file("old/new")), "not a directory");
    EXPECT_TRUE(fs::is_empty(dir.file("folder")));
}

// The bound is the reader's: a file of exactly `limit` bytes is read, one
// byte more is refused and nothing of it is kept.
TEST(ReadRegularFile, ReadsUpToTheLimitAndNoFurther) {
    test::TempDir dir;
    std::ofstream(dir.file("ten")) << "0123456789";
    std::ofstream(dir.file("eleven")) << "0123456789A";
    std::ofstream(dir.file("empty")).close();
    // Filled beforehand, so that a read is seen to replace the old content and not to add to it.
    std::string text = "before";
    EXPECT_EQ(pc::read_regular_file(dir.file("ten"), 10, text), "");
    EXPECT_EQ(text, "0123456789");
    EXPECT_EQ(pc::read_regular_file(dir.file("eleven"), 10, text),
              "larger than 10 bytes, the most that is read");
    EXPECT_EQ(text, "");
    EXPECT_EQ(pc::read_regular_file(dir.file("empty"), 10, text), "");
    EXPECT_EQ(text, "");
    // 3 << 20 is 3,145,728 bytes, under the limit of 4,194,304, and long enough that a reader
    // which stopped after a first small piece would fail the comparison.
    std::string whole(3 << 20, 'k');
    std::ofstream(dir.file("large")) << whole;
    EXPECT_EQ(pc::read_regular_file(dir.file("large"), 4 << 20, text), "");
    EXPECT_EQ(text, whole);
}

// What is no regular file is refused without being opened: a pipe without a
// writer would hold the open for ever.
TEST(ReadRegularFile, RefusesWhatIsNoRegularFileAtOnce) {
    test::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder"));
    std::string text;
    EXPECT_EQ(pc::read_regular_file(dir.file("fifo"), 100, text), "not a regular file");
    // Reading /dev/zero never comes to an end and /dev/null ends at once; both are refused for
    // their kind, before the limit of 100 matters.
    EXPECT_EQ(pc::read_regular_file("/dev/zero", 100, text), "not a regular file");
    EXPECT_EQ(pc::read_regular_file("/dev/null", 100, text), "not a regular file");
    EXPECT_EQ(pc::read_regular_file(dir.file("folder"), 100, text), "Is a directory");
    EXPECT_EQ(pc::read_regular_file(dir.file("missing"), 100, text), "No such file or directory");
}

TEST(SameFile, OneFileByAnyNameAndNewFilesByWhereTheyWouldBe) {
    test::TempDir dir;
    fs::create_directory(dir.file("sub"));
    std::ofstream(dir.file("a")) << "a";
    std::ofstream(dir.file("b")) << "a";
    fs::create_hard_link(dir.file("a"), dir.file("hard"));
    fs::create_symlink(dir.file("a"), dir.file("soft"));
    fs::create_directory_symlink(dir.file("sub"), dir.file("sub-link"));
    EXPECT_TRUE(pc::same_file(dir.file("a"), dir.file("a")));
    EXPECT_TRUE(pc::same_file(dir.file("a"), dir.file("hard")));
    EXPECT_TRUE(pc::same_file(dir.file("soft"), dir.file("a")));
    EXPECT_TRUE(pc::same_file(dir.file("sub/../a"), dir.file("a")));
    EXPECT_FALSE(pc::same_file(dir.file("a"), dir.file("b"))) << "the same bytes, two files";
    EXPECT_FALSE(pc::same_file(dir.file("a"), dir.file("new")));
    // Neither file exists, so there is nothing on disk to compare: they are one because sub-link
    // leads to sub and the last names agree.
    EXPECT_TRUE(pc::same_file(dir.file("sub/new"), dir.file("sub-link/new")));
    EXPECT_TRUE(pc::same_file(dir.file("new"), dir.file("sub/../new")));
    EXPECT_FALSE(pc::same_file(dir.file("new"), dir.file("sub/new")));
    // Relative to the current directory as well.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_TRUE(pc::same_file("new", dir.file("new")));
    EXPECT_TRUE(pc::same_file("a", dir.file("hard")));
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow. The checks above are EXPECT, so a failed one still reaches this line.
    fs::current_path(before);
}

} // namespace
