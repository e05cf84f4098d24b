// The DPMI host's services and the program's heap as a client sees them: each
// row the calls in order with the answer each must give, named by its rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "pc/firmware/dpmi_host.h"
#include "tests/support/dpmi.h"
#include "tests/support/machine.h"

namespace {

using pc::DpmiHost;

// --- the DPMI host -------------------------------------------------------------

void client_routine() {}
// Empty like client_routine: the rows hand over its address, and no row has the callback called.
void client_callback(pc::RealModeRegs*) {}

// One step of a row. What `a` and `b` hold depends on the kind: a count for allocate_times, an
// index into the fixture's callbacks for free, a linear address and a length for lock, unlock and
// is_locked.
struct Call {
    enum Kind {
        set_own_vector,     // the program's routine
        set_foreign_vector, // a selector the host never gave out
        restore_vector,     // what the vector held when the row began
        vector_is_own,
        vector_is_initial,
        allocate,
        allocate_times, // `a` allocations, each answering `ok`
        free,           // the a-th callback the row allocated
        free_no_callback,
        lock,
        unlock,
        is_locked,
        refuse_locks,
        refuse_callbacks,
        refuse_vectors,
    } kind;
    // The answer expected, not the one received. The vector_is_ kinds and the refuse_ switches
    // don't read it.
    bool ok = true;
    uint32_t a = 0, b = 0;
};

struct DpmiRow {
    const char* rule;
    std::vector<Call> calls;
};

// GoogleTest finds this by argument type and prints the rule for a row, where it would otherwise
// dump the struct's bytes.
void PrintTo(const DpmiRow& r, std::ostream* os) {
    *os << r.rule;
}

constexpr uint8_t user_vector = 0x61;

// Keeps what a row took from the host, so that TearDown can hand it back even when an assertion
// ended the body early.
class DpmiServices : public testing::TestWithParam<DpmiRow> {
  protected:
    void TearDown() override {
        DpmiHost& host = test::machine().dpmi();
        // The switches go off first: with fail_set_vector still on, putting the vector back below
        // would be refused.
        host.fail_locks = host.fail_callbacks = host.fail_set_vector = false;
        // The list still holds callbacks the row itself freed. Freeing those again is merely
        // refused, and the answer is not looked at here.
        for (pc::RealPtr at : callbacks) test::free_real_mode_callback(at);
        for (auto [linear, length] : locks) test::unlock_linear_region(linear, length);
        test::set_protected_vector(user_vector, initial);
    }

    // Read while the fixture is constructed, so before the first call of the row can change the
    // vector.
    pc::FarPtr initial = test::get_protected_vector(user_vector);
    // In the order given and never shortened, so an index in a row keeps naming the same
    // allocation after a free.
    std::vector<pc::RealPtr> callbacks;
    // One entry for each lock not yet undone; a region locked twice is in here twice.
    std::vector<std::pair<uint32_t, uint32_t>> locks;
};

TEST_P(DpmiServices, AnswerByTheirRule) {
    DpmiHost& host = test::machine().dpmi();
    // Static because the callbacks outlive this body: TearDown frees them after it has returned,
    // and the address given with them must still be good then.
    static pc::RealModeRegs regs;
    const pc::FarPtr own = test::program_code(client_routine);
    int n = 0;
    for (const Call& c : GetParam().calls) {
        ++n;
        const std::string at = "call " + std::to_string(n);
        switch (c.kind) {
        case Call::set_own_vector:
            EXPECT_EQ(test::set_protected_vector(user_vector, own), c.ok) << at;
            break;
        case Call::set_foreign_vector:
            // The offset is that of the real routine, so the selector alone can be the reason for
            // a refusal.
            EXPECT_EQ(test::set_protected_vector(user_vector, pc::FarPtr{own.offset, 0x1234}), c.ok)
                << at;
            break;
        case Call::restore_vector:
            EXPECT_EQ(test::set_protected_vector(user_vector, initial), c.ok) << at;
            break;
        case Call::vector_is_own:
            EXPECT_EQ(test::get_protected_vector(user_vector), own) << at;
            break;
        case Call::vector_is_initial:
            EXPECT_EQ(test::get_protected_vector(user_vector), initial) << at;
            break;
        case Call::allocate:
        case Call::allocate_times:
            // A plain allocate runs once whatever `a` holds. Each round must answer `ok`, so a row
            // that runs into exhaustion needs a second call for the refused one.
            for (uint32_t i = 0; i < (c.kind == Call::allocate ? 1 : c.a); ++i) {
                auto got = test::allocate_real_mode_callback(client_callback, &regs);
                EXPECT_EQ(got.has_value(), c.ok) << at << ", allocation " << i + 1;
                if (got) callbacks.push_back(*got);
            }
            break;
        case Call::free:
            // An assertion and not an expectation, as the next line would index past the end of
            // the vector.
            ASSERT_LT(c.a, callbacks.size()) << at;
            EXPECT_EQ(test::free_real_mode_callback(callbacks[c.a]), c.ok) << at;
            break;
        case Call::free_no_callback:
            // With sixteen callbacks the offset is 0x10 * 16 = 0x100, in the segment the callbacks
            // themselves use.
            EXPECT_EQ(test::free_real_mode_callback(pc::RealPtr{
                          DpmiHost::callback_segment, uint16_t(0x10 * DpmiHost::callback_count)}),
                      c.ok)
                << at;
            break;
        case Call::lock:
            EXPECT_EQ(test::lock_linear_region(c.a, c.b), c.ok) << at;
            // Recorded by the expected answer, as is the removal under unlock.
            if (c.ok) locks.push_back({c.a, c.b});
            break;
        case Call::unlock:
            EXPECT_EQ(test::unlock_linear_region(c.a, c.b), c.ok) << at;
            // Takes out one entry only, so nested locks are counted down one at a time. A row may
            // expect an unlock to succeed only after locking the same address and length, because
            // erase needs an entry that was found.
            if (c.ok) locks.erase(std::find(locks.begin(), locks.end(), std::pair{c.a, c.b}));
            break;
        case Call::is_locked: EXPECT_EQ(host.is_locked(c.a, c.b), c.ok) << at; break;
        // Each switch stays on for the rest of the row; TearDown turns it off.
        case Call::refuse_locks: host.fail_locks = true; break;
        case Call::refuse_callbacks: host.fail_callbacks = true; break;
        case Call::refuse_vectors: host.fail_set_vector = true; break;
        }
    }
    // In use must be what was given less what was freed with success. In the row that frees after
    // exhaustion, 16 + 1 were given and 1 freed, which leaves 16. The sum holds only if no
    // callback was in use when the row began.
    EXPECT_EQ(
        host.callbacks_in_use(), int(callbacks.size()) - [&] {
            int freed = 0;
            for (const Call& c : GetParam().calls) freed += c.kind == Call::free && c.ok;
            return freed;
        }());
}

// A constant expression, which is what lets this int stand in the braces of a Call, whose `a` is
// unsigned.
constexpr int all_callbacks = DpmiHost::callback_count;
constexpr uint32_t region = 0x00201000;

// The bounds of the part-of-a-region row: 0x80 bytes from region + 0x80 end exactly where the
// 0x100 locked ones do, 0x81 run one byte over, and 2 bytes from region - 1 start one too early.
INSTANTIATE_TEST_SUITE_P(
    Table, DpmiServices,
    testing::Values(
        DpmiRow{"a vector set to the program's routine reads back",
                {{Call::set_own_vector}, {Call::vector_is_own}}},
        DpmiRow{"a vector naming a selector the host never gave is refused and kept",
                {{Call::set_foreign_vector, false}, {Call::vector_is_initial}}},
        DpmiRow{"the host's own handler can be set back",
                {{Call::set_own_vector}, {Call::restore_vector}, {Call::vector_is_initial}}},
        DpmiRow{"the vector switch refuses even the program's routine",
                {{Call::refuse_vectors}, {Call::set_own_vector, false}, {Call::vector_is_initial}}},
        DpmiRow{"sixteen callbacks are given and the seventeenth refused",
                {{Call::allocate_times, true, all_callbacks}, {Call::allocate, false}}},
        DpmiRow{"a callback freed after exhaustion can be given again, and only it",
                {{Call::allocate_times, true, all_callbacks},
                 {Call::free, true, 3},
                 {Call::allocate},
                 {Call::allocate, false}}},
        DpmiRow{"a callback freed twice is refused the second time",
                {{Call::allocate}, {Call::free, true, 0}, {Call::free, false, 0}}},
        DpmiRow{"an address past the last callback is none to free",
                {{Call::free_no_callback, false}}},
        DpmiRow{"the callback switch refuses every allocation",
                {{Call::refuse_callbacks}, {Call::allocate, false}}},
        DpmiRow{"a locked region and every part of it count as locked",
                {{Call::lock, true, region, 0x100},
                 {Call::is_locked, true, region, 0x100},
                 {Call::is_locked, true, region + 0x80, 0x80},
                 {Call::is_locked, false, region + 0x80, 0x81},
                 {Call::is_locked, false, region - 1, 2}}},
        DpmiRow{"locks nest: one unlock of a region locked twice leaves it locked",
                {{Call::lock, true, region, 0x100},
                 {Call::lock, true, region, 0x100},
                 {Call::unlock, true, region, 0x100},
                 {Call::is_locked, true, region, 0x100},
                 {Call::unlock, true, region, 0x100},
                 {Call::is_locked, false, region, 0x100}}},
        DpmiRow{"unlocking what was never locked is refused",
                {{Call::unlock, false, region, 0x100}}},
        DpmiRow{"a region of no bytes cannot be locked", {{Call::lock, false, region, 0}}},
        DpmiRow{"the lock switch refuses new locks and still undoes old ones",
                {{Call::lock, true, region, 0x100},
                 {Call::refuse_locks},
                 {Call::lock, false, region + 0x100, 0x100},
                 {Call::is_locked, false, region + 0x100, 0x100},
                 {Call::unlock, true, region, 0x100}}}),
    [](const testing::TestParamInfo<DpmiRow>& info) {
        // A test name may hold only letters, digits and underscores and must be unique; the rules
        // are sentences, so the index serves.
        return "case_" + std::to_string(info.index);
    });

// --- the heap, within the KORVEL_MEMORY budget ---------------------------------

struct HeapStep {
    enum Kind { allocate, release, release_foreign, in_use } kind;
    uint64_t size = 0; // bytes asked for; the block to release; the bytes in use
    // Read for allocate only: whether a block must come back.
    bool ok = true;
};

struct HeapRow {
    const char* rule;
    const char* memory; // KORVEL_MEMORY, or null for the default
    uint64_t budget;
    std::vector<HeapStep> steps;
};

void PrintTo(const HeapRow& r, std::ostream* os) {
    *os << r.rule;
}

class HeapBudget : public testing::TestWithParam<HeapRow> {};

// Each row needs a process in which no machine exists yet, since its budget comes from the
// environment.
TEST_P(HeapBudget, AnswersByItsRule) {
    // The machine reads its settings when it is first used.
    ASSERT_FALSE(pc::running_machine());
    const HeapRow& row = GetParam();
    // The variable is removed for a null row, so that a value inherited from the shell cannot pass
    // for the default.
    if (row.memory)
        setenv("KORVEL_MEMORY", row.memory, 1);
    else
        unsetenv("KORVEL_MEMORY");
    // This first use creates the machine, so it has to stay below the setting of the environment.
    pc::Heap& heap = test::machine().heap();
    EXPECT_EQ(heap.budget(), row.budget);
    std::vector<void*> blocks;
    int n = 0;
    for (const HeapStep& s : row.steps) {
        ++n;
        switch (s.kind) {
        case HeapStep::allocate: {
            void* p = heap.allocate(s.size);
            EXPECT_EQ(p != nullptr, s.ok) << "step " << n;
            // A refused request is kept too, as null, so that a release step's index counts
            // allocate steps and not successes.
            blocks.push_back(p);
            break;
        }
        // The entry stays in the list, which is how a row can release the same block twice; at()
        // throws on an index no step has filled.
        case HeapStep::release: heap.release(blocks.at(s.size)); break;
        case HeapStep::release_foreign: {
            static char not_from_the_heap[16];
            heap.release(not_from_the_heap);
            break;
        }
        case HeapStep::in_use: EXPECT_EQ(heap.in_use(), s.size) << "step " << n; break;
        }
    }
    // Goes over every entry, including nulls and blocks a step already released. The count reaches
    // 0 only if those repeats change nothing: after 600 and 100 with the first released twice, the
    // 600 comes round a third time here.
    for (void* p : blocks) heap.release(p);
    EXPECT_EQ(heap.in_use(), 0u);
}

constexpr uint64_t kib = 1024;

// In the row on what is left, 1000 of 1024 bytes are taken: 25 more would make 1025 and are
// refused, 24 fill the budget exactly, and then not even 1 fits.
INSTANTIATE_TEST_SUITE_P(
    Table, HeapBudget,
    testing::Values(
        HeapRow{"the whole budget fits in one request",
                "1K",
                kib,
                {{HeapStep::allocate, kib}, {HeapStep::in_use, kib}}},
        HeapRow{"one byte past the budget is refused and takes nothing",
                "1K",
                kib,
                {{HeapStep::allocate, kib + 1, false}, {HeapStep::in_use, 0}}},
        HeapRow{"what is left is the budget less what is in use",
                "1K",
                kib,
                {{HeapStep::allocate, 1000},
                 {HeapStep::allocate, 25, false},
                 {HeapStep::allocate, 24},
                 {HeapStep::allocate, 1, false},
                 {HeapStep::in_use, kib}}},
        HeapRow{"a freed block gives its bytes back",
                "1K",
                kib,
                {{HeapStep::allocate, kib},
                 {HeapStep::release, 0},
                 {HeapStep::in_use, 0},
                 {HeapStep::allocate, kib}}},
        HeapRow{"a block freed twice gives its bytes back once",
                "1K",
                kib,
                {{HeapStep::allocate, 600},
                 {HeapStep::allocate, 100},
                 {HeapStep::release, 0},
                 {HeapStep::release, 0},
                 {HeapStep::in_use, 100}}},
        HeapRow{"a pointer the heap never gave is left alone",
                "1K",
                kib,
                {{HeapStep::allocate, 10}, {HeapStep::release_foreign}, {HeapStep::in_use, 10}}},
        HeapRow{"the budget is counted in bytes as written",
                "1000",
                1000,
                {{HeapStep::allocate, 1001, false}, {HeapStep::allocate, 1000}}},
        HeapRow{"without the setting the budget is 64 megabytes",
                nullptr,
                64 * kib* kib,
                {{HeapStep::allocate, 64 * kib* kib + 1, false}, {HeapStep::in_use, 0}}}),
    [](const testing::TestParamInfo<HeapRow>& info) {
        return "case_" + std::to_string(info.index);
    });

} // namespace

namespace {

// A program keeps anything in a block (doubles, records it reads with wide
// loads): every block starts where the host's strictest alignment allows,
// whatever its size, as one from the C library's allocator does.
TEST(HeapBlocks, EachStartsAlignedForAnyObject) {
    pc::Heap& heap = test::machine().heap();
    std::vector<void*> blocks;
    // Sizes on and beside 16 and 4096, where rounding errors would show, and 0, which must also
    // give a block and not null.
    for (uint64_t size : {1u, 3u, 15u, 16u, 17u, 100u, 4095u, 4096u, 0u}) {
        void* p = heap.allocate(size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u)
            << "a block of " << size << " bytes";
        // Held until the end, so each block is placed while the odd-sized ones before it are still
        // in use.
        blocks.push_back(p);
    }
    for (void* p : blocks) heap.release(p);
    EXPECT_EQ(heap.in_use(), 0u);
}

} // namespace
