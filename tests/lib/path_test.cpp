/*
 * Checks path_join and has_coprocessor, the first through tables of inputs and exact-size buffers,
 * the second through the journal of the simulated machine. Calls expected to succeed run in the
 * test process. Those expected to stop the program run in a child, whose exit status and output
 * are then compared. The coprocessor setting also goes to a child, through its environment.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "pc/machine/machine.h"
#include "tests/support/fatal_error.h"
#include "tests/support/machine.h"
#include <korvel/korvel.h>

namespace {

struct JoinCase {
    const char* path;
    const char* name;
    const char* joined;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of JoinCase
// to be used in failure messages.
void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << '"' << c.path << "\" + \"" << c.name << '"';
}

class PathJoin : public testing::TestWithParam<JoinCase> {};

TEST_P(PathJoin, KeepsTheDirectoryThroughItsLastSlashAndAppendsTheName) {
    const JoinCase& c = GetParam();
    char out[64];
    // With no zero bytes left in the buffer, a missing terminator cannot pass by luck.
    std::memset(out, '#', sizeof out);
    path_join(c.path, c.name, out, sizeof out);
    EXPECT_STREQ(out, c.joined);
}

// Only a forward slash ends the directory: "c:/demos\\sub\\prog.exe" is cut back to "c:/", while a
// path without one contributes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, PathJoin,
    testing::Values(JoinCase{"c:/demos/prog.exe", "trig.dat", "c:/demos/trig.dat"},
                    JoinCase{"/a/b/", "x", "/a/b/x"}, JoinCase{"/prog", "x", "/x"},
                    JoinCase{"", "x", "x"}, JoinCase{"prog.exe", "x", "x"},
                    JoinCase{"c:\\demos\\prog.exe", "x", "x"},
                    JoinCase{"c:/demos\\sub\\prog.exe", "x", "c:/x"},
                    JoinCase{"/a/b/prog", "", "/a/b/"}, JoinCase{"prog", "", ""}));

// A buffer with guard bytes behind the part path_join may use.
struct GuardedBuffer {
    static constexpr size_t guard = 8;
    char bytes[32 + guard];
    explicit GuardedBuffer() { std::memset(bytes, '#', sizeof bytes); }
    // Here size is the length handed to path_join; it may be at most 32, or the loop reads past
    // bytes.
    bool guard_intact(size_t size) const {
        for (size_t i = size; i < size + guard; ++i)
            if (bytes[i] != '#') return false;
        return true;
    }
};

TEST(PathJoinBound, AResultThatExactlyFillsTheBufferIsWrittenWithinIt) {
    GuardedBuffer b;
    // 13 characters and the zero make 14, so the guard check covers bytes 14 to 21.
    const size_t size = std::strlen("/a/b/trig.dat") + 1;
    path_join("/a/b/prog", "trig.dat", b.bytes, size);
    EXPECT_STREQ(b.bytes, "/a/b/trig.dat");
    EXPECT_TRUE(b.guard_intact(size));
}

struct TooLongCase {
    const char* path;
    const char* name;
    size_t size;
};

void PrintTo(const TooLongCase& c, std::ostream* os) {
    *os << '"' << c.path << "\" + \"" << c.name << "\" in " << c.size;
}

class PathJoinTooLong : public testing::TestWithParam<TooLongCase> {};

TEST_P(PathJoinTooLong, StopsWithAFatalError) {
    const TooLongCase& c = GetParam();
    // The fatal error ends the process, hence the child. Were path_join to come back, "returned"
    // would appear in the output and break the comparison below.
    auto r = harness::run_in_child([&] {
        // Exactly the bytes the caller owns, so the sanitizer build catches a
        // write past them.
        std::vector<char> out(c.size);
        path_join(c.path, c.name, out.data(), out.size());
        std::fputs("returned", stdout);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nFile name too long.\n");
    EXPECT_EQ(r.err, test::fatal_line("File name too long."));
}

// "/a/b/" and "trig.dat" take 5 + 8 characters, so 13 bytes lack one for the zero; "/abcdefgh/" is
// 10 characters by itself.
INSTANTIATE_TEST_SUITE_P(Table, PathJoinTooLong,
                         testing::Values(
                             // one byte short of the terminating zero
                             TooLongCase{"/a/b/prog", "trig.dat", 13},
                             // the directory alone fills the buffer
                             TooLongCase{"/abcdefgh/prog", "x", 10},
                             TooLongCase{"/abcdefgh/prog", "", 10},
                             // no room even for the zero byte
                             TooLongCase{"", "", 0}));

TEST(PathJoinBound, AnEmptyResultNeedsOnlyTheZeroByte) {
    GuardedBuffer b;
    // No slash and no name leave just the terminator, so one byte is the smallest size that
    // succeeds.
    path_join("prog", "", b.bytes, 1);
    EXPECT_EQ(b.bytes[0], '\0');
    EXPECT_TRUE(b.guard_intact(1));
}

class Coprocessor : public testing::TestWithParam<const char*> {};

TEST_P(Coprocessor, FollowsBitOneOfTheEquipmentWordWhateverTheOtherBits) {
    const std::string setting = GetParam();
    auto r = harness::run_in_child(
        [] {
            std::printf("%d", has_coprocessor());
            // The word has other bits set (the floppy, the video mode);
            // only bit 1 may decide.
            for (const std::string& e : test::machine().journal().entries())
                if (e.rfind("int 11", 0) == 0) std::printf(" %s", e.c_str());
        },
        {{"KORVEL_FPU", setting}});
    EXPECT_EQ(r.status, 0) << r.err;
    // 0x23 and 0x21 differ in bit 1 alone. The exact match also requires a single int 11 entry in
    // the child's journal.
    EXPECT_EQ(r.out, setting == "1" ? "1 int 11 -> ax=0023" : "0 int 11 -> ax=0021");
}

INSTANTIATE_TEST_SUITE_P(Settings, Coprocessor, testing::Values("0", "1"));

TEST(CoprocessorQuery, AsksTheBiosAgainOnEveryCall) {
    has_coprocessor();
    has_coprocessor();
    int asked = 0;
    // The whole journal is counted, so an int 11 entry made before these two calls would break the
    // total.
    for (const std::string& e : test::machine().journal().entries())
        if (e.rfind("int 11", 0) == 0) ++asked;
    EXPECT_EQ(asked, 2);
}

} // namespace
