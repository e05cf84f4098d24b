/*
 * Checks the library's tracked heap, in which every block carries a header that links it into
 * mem_list, newest first. The helpers walk that list and read the simulated machine's journal, so
 * the tests compare the links with what the heap was really asked to release. The tests count on
 * an empty list at their start, and some end with blocks still allocated. Running out of memory
 * ends the process, so those cases run in a child.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "pc/machine/machine.h"
#include "tests/support/fatal_error.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/machine.h"
#include <korvel/korvel.h>

namespace {

// The header sits directly before the bytes handed to the caller, so block must be a non-null
// pointer that came from mem_alloc.
MemBlockHeader* header(void* block) {
    return static_cast<MemBlockHeader*>(block) - 1;
}

// The list from the head, newest first, checking both links on the way.
std::vector<void*> walk() {
    std::vector<void*> blocks;
    void* newer = nullptr;
    // The links hold block pointers, not header pointers, so each step goes back through header.
    // The head's prev must be null.
    for (void* b = mem_list; b; b = header(b)->next) {
        EXPECT_EQ(header(b)->prev, newer);
        blocks.push_back(b);
        newer = b;
    }
    return blocks;
}

// Heap releases recorded by the machine since `from`, as their sizes.
std::vector<std::string> releases_since(size_t from) {
    std::vector<std::string> out;
    const auto& j = test::machine().journal().entries();
    // Entries before `from` belong to earlier steps. The prefix is ten characters long, so
    // substr(10) leaves just the size.
    for (size_t i = from; i < j.size(); ++i)
        if (j[i].rfind("heap free ", 0) == 0) out.push_back(j[i].substr(10));
    return out;
}

// The heap sees the requested bytes plus the header, so sizes in the journal are larger than those
// passed to mem_alloc.
std::string piece(int bytes) {
    return std::to_string(bytes + int(sizeof(MemBlockHeader)));
}

TEST(TrackedMemory, ZeroSizeGivesNullAndLeavesTheList) {
    void* a = mem_alloc(8);
    EXPECT_EQ(mem_alloc(0), nullptr);
    EXPECT_EQ(walk(), std::vector<void*>{a});
    // Freeing null must be accepted and leave the list as it was.
    mem_free(nullptr);
    EXPECT_EQ(walk(), std::vector<void*>{a});
}

TEST(TrackedMemory, NewestBlockIsTheHead) {
    void* a = mem_alloc(10);
    void* b = mem_alloc(20);
    void* c = mem_alloc(30);
    EXPECT_EQ(walk(), (std::vector<void*>{c, b, a}));
    EXPECT_EQ(header(a)->next, nullptr);
}

struct Unlink {
    const char* name;
    int freed; // index in allocation order
};

void PrintTo(const Unlink& u, std::ostream* os) {
    *os << u.name;
}

class FreeingOneBlock : public testing::TestWithParam<Unlink> {};

TEST_P(FreeingOneBlock, JoinsItsNeighbours) {
    void* blocks[3] = {mem_alloc(10), mem_alloc(20), mem_alloc(30)};
    mem_free(blocks[GetParam().freed]);
    std::vector<void*> expected;
    // Counts down because the list runs newest first: with index 1 freed, blocks[2] and then
    // blocks[0] remain.
    for (int i = 2; i >= 0; --i)
        if (i != GetParam().freed) expected.push_back(blocks[i]);
    EXPECT_EQ(walk(), expected);
    EXPECT_EQ(header(expected.back())->next, nullptr);
}

// The three positions cover the different ways to unlink: moving the head, joining two neighbours
// and ending the list earlier.
INSTANTIATE_TEST_SUITE_P(Positions, FreeingOneBlock,
                         testing::Values(Unlink{"newest", 2}, Unlink{"middle", 1},
                                         Unlink{"oldest", 0}),
                         [](const testing::TestParamInfo<Unlink>& i) { return i.param.name; });

TEST(TrackedMemory, FreeAllReleasesNewestFirst) {
    mem_alloc(10);
    void* second = mem_alloc(20);
    mem_alloc(30);
    mem_free(second);
    // Taken after the single mem_free, so the release of the 20-byte block is not counted below.
    size_t mark = test::machine().journal().entries().size();
    mem_free_all();
    EXPECT_EQ(releases_since(mark), (std::vector<std::string>{piece(30), piece(10)}));
    EXPECT_EQ(mem_list, nullptr);
    EXPECT_EQ(test::machine().heap().blocks(), 0u);
}

TEST(TrackedMemory, TheListIsUsableAfterFreeAll) {
    mem_free_all(); // on an empty list: nothing
    mem_alloc(5);
    mem_free_all();
    // A head left pointing at released blocks would show up in this walk as extra entries.
    void* fresh = mem_alloc(7);
    EXPECT_EQ(walk(), std::vector<void*>{fresh});
}

TEST(TrackedMemory, CanAllocProbesWithoutTouchingTheList) {
    test::start_machine_with([](pc::Settings& s) { s.memory_bytes = 64 * 1024; });
    void* a = mem_alloc(100);
    EXPECT_EQ(mem_can_alloc(1000), 1);
    EXPECT_EQ(mem_can_alloc(64 * 1024), 0) << "the header does not fit beside it";
    EXPECT_EQ(walk(), std::vector<void*>{a});
    // Only the 100-byte block remains, so a successful probe keeps no memory.
    EXPECT_EQ(test::machine().heap().blocks(), 1u);
}

TEST(TrackedMemory, ExhaustionIsFatalAndReleasesEverything) {
    auto r = harness::run_in_child(
        [] {
            mem_alloc(1000);
            mem_alloc(2000);
            // Whatever is left at the very end of the process.
            std::atexit(
                [] { std::fprintf(stderr, "blocks left %zu\n", test::machine().heap().blocks()); });
            // One mebibyte cannot fit in the 512K given to the child, while the two small blocks
            // before it do, so there is something to release.
            mem_alloc(1ull << 20);
        },
        {{"KORVEL_MEMORY", "512K"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nMemory exhausted.\n");
    EXPECT_EQ(r.err, test::fatal_line("Memory exhausted.") + "blocks left 0\n");
}

TEST(TrackedMemory, NoSizeWrapsAroundIntoASmallBlock) {
    // The largest sizes a caller can form must be refused, not wrapped.
    auto r = harness::run_in_child([] { mem_alloc(UINT64_MAX); });
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nMemory exhausted.\n");
    // The smallest size that wraps: adding the header gives exactly 2^64, which becomes 0.
    // UINT64_MAX above would wrap to the header size less one.
    auto r2 = harness::run_in_child([] { mem_alloc(UINT64_MAX - sizeof(MemBlockHeader) + 1); });
    EXPECT_EQ(r2.out, "\nROZARODID run-time error:\nMemory exhausted.\n");
}

} // namespace
