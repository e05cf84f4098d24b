/*
 * Feeds raw scan-code bytes to a simulated PC and checks what the library's interrupt routine
 * makes of them in key_down, last_key and key_prefix, and what the BIOS sees of the same bytes.
 * Other tests follow the ownership of vector 9 and the memory lock through installation, refusal,
 * a second installation and removal. The library's variables and the Machine are shared by all
 * code in the process, so a test that installs the routine here also calls shutdown. Installation
 * that must fail ends the process, so it runs in a child and is judged by its exit status and
 * output.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/bus.h"
#include "pc/firmware/bios_keyboard.h"
#include "pc/machine/machine.h"
#include "platform/pic.h"
#include "tests/support/child_process.h"
#include <korvel/korvel.h>

namespace {

using pc::Machine;

// Bytes from the keyboard controller, each delivered as IRQ 1 at the bus
// access that follows it.
void keys(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
        Machine::get().keyboard_controller().feed(b);
        // Without an access after each feed, the next byte would arrive before the routine had
        // handled this one.
        Machine::get().touch();
    }
}

// The BIOS's own record of Shift, Ctrl, Alt and the locks, kept apart from key_down, so the two
// can disagree when chaining is off.
uint8_t bios_flags() {
    return Machine::get().read8(pc::bios_data::shift_flags);
}

struct Expected {
    // Index into key_down: the scan code without its release bit, plus 0x80 after an 0xE0 prefix.
    // Entry 255 tells whether the latest event was a press.
    int index;
    uint8_t value;
};

struct Sequence {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<Expected> table; // entries the sequence must leave so
    // Index of the latest event's key, whether pressed or released: 0x1E then 0x9E leaves 0x1E.
    uint8_t last_key;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Sequence& s, std::ostream* os) {
    *os << s.name;
}

class KeySequences : public testing::TestWithParam<Sequence> {};

TEST_P(KeySequences, LeaveTheTableAsTheLatestEventsSay) {
    const Sequence& s = GetParam();
    keyboard_init();
    // A vector does not convert to the initializer_list that keys takes, so the bytes go one by
    // one.
    for (uint8_t b : s.bytes) keys({b});
    for (const Expected& e : s.table)
        EXPECT_EQ(key_down[e.index], e.value) << s.name << ": entry " << std::hex << e.index;
    EXPECT_EQ(last_key, s.last_key) << s.name;
    // Each sequence ends with a complete key, so the prefix must be used up; a leftover 0x80 would
    // move the next key into the upper half of the table.
    EXPECT_EQ(key_prefix, 0) << s.name;
    shutdown();
}

// For right Ctrl, 0xE0 sets the prefix to 0x80 and 0x1D + 0x80 gives entry 0x9D. On release, 0x9D
// loses its top bit to become 0x1D, and the prefix again leads to 0x9D. Left Ctrl, sent without a
// prefix, stays at 0x1D.
INSTANTIATE_TEST_SUITE_P(
    Table, KeySequences,
    testing::Values(
        Sequence{"press", {0x1E}, {{0x1E, 1}, {255, 1}}, 0x1E},
        Sequence{"press_release", {0x1E, 0x9E}, {{0x1E, 0}, {255, 0}}, 0x1E},
        Sequence{"right_ctrl", {0xE0, 0x1D}, {{0x9D, 1}, {0x1D, 0}, {255, 1}}, 0x9D},
        Sequence{"right_ctrl_released", {0xE0, 0x1D, 0xE0, 0x9D}, {{0x9D, 0}, {255, 0}}, 0x9D},
        Sequence{"left_and_right_ctrl",
                 {0x1D, 0xE0, 0x1D, 0x9D},
                 {{0x1D, 0}, {0x9D, 1}, {255, 0}},
                 0x1D},
        // The latest event decides entry 255, not the keys still held.
        Sequence{"a_b_release_a", {0x1E, 0x30, 0x9E}, {{0x1E, 0}, {0x30, 1}, {255, 0}}, 0x1E},
        // 0xE1 is no prefix to the routine: it reads as the release of 0x61.
        Sequence{"pause",
                 {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5},
                 {{0x1D, 0}, {0x45, 0}, {0x61, 0}, {255, 0}},
                 0x45},
        // A prefixed 0x7F is index 255 itself: its own entry and the event's agree.
        Sequence{"index_255_pressed", {0xE0, 0x7F}, {{255, 1}}, 0xFF},
        Sequence{"index_255_released", {0xE0, 0x7F, 0xE0, 0xFF}, {{255, 0}}, 0xFF}),
    [](const testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

TEST(KeyboardInterrupt, APrefixByteChangesNeitherTheLatestKeyNorEntry255) {
    keyboard_init();
    keys({0x1E, 0x9E});
    keys({0xE0});
    // The prefix is stored as the amount to add to the next scan code, not as the byte 0xE0.
    EXPECT_EQ(key_prefix, 0x80);
    EXPECT_EQ(last_key, 0x1E);
    EXPECT_EQ(key_down[255], 0);
    keys({0x1D});
    EXPECT_EQ(key_prefix, 0);
    // The second prefix follows a press, so entry 255 must stay 1 here, where it had to stay 0
    // after the release above.
    keys({0xE0});
    EXPECT_EQ(last_key, 0x9D);
    EXPECT_EQ(key_down[255], 1);
    // Completes the pending prefix as a release of 0x9D, so the sequence does not stop halfway
    // through a key.
    keys({0x9D});
    shutdown();
}

TEST(KeyboardInterrupt, WithoutChainingAcknowledgesEveryByteAndTheBiosSeesNothing) {
    keyboard_init();
    Machine& m = Machine::get();
    keys({0x2A, 0x1E, 0x9E, 0x1C});
    // Four bytes were sent, so four acknowledges and four ends of interrupt are due from the
    // routine itself, as no BIOS handler runs to do it.
    EXPECT_EQ(m.keyboard_controller().acknowledges(), 4u);
    EXPECT_EQ(m.keyboard_controller().port_b() & 0x80, 0) << "bit 7 of port B is left clear";
    EXPECT_EQ(m.pic().end_of_interrupts(), 4u);
    EXPECT_EQ(m.pic().in_service(), 0);
    EXPECT_TRUE(pc::bios_keyboard_buffer(m).empty());
    EXPECT_EQ(bios_flags(), 0) << "the BIOS never saw left Shift go down";
    EXPECT_EQ(key_down[0x2A], 1);
    shutdown();
}

TEST(KeyboardInterrupt, WithChainingTheBiosGetsEveryKeyAndAcknowledgesItOnce) {
    keyboard_init_chained();
    Machine& m = Machine::get();
    keys({0x2A, 0x1E, 0x9E, 0xAA, 0x1E, 0x9E});
    // Each buffer word has the scan code in its high byte and the character in its low byte:
    // 0x1E41 is 'A', typed between Shift down (0x2A) and up (0xAA), and 0x1E61 is 'a', typed after
    // it. Releases add no word.
    EXPECT_EQ(pc::bios_keyboard_buffer(m), (std::vector<uint16_t>{0x1E41, 0x1E61}));
    EXPECT_EQ(key_down[0x1E], 0);
    EXPECT_EQ(key_down[0x2A], 0);
    EXPECT_EQ(last_key, 0x1E);
    // The BIOS alone ends each interrupt; the routine only passed it on.
    EXPECT_EQ(m.pic().end_of_interrupts(), 6u);
    // One acknowledge for each of the six bytes; twelve would mean that both the routine and the
    // BIOS had acknowledged them.
    EXPECT_EQ(m.keyboard_controller().acknowledges(), 6u);
    EXPECT_EQ(m.pic().in_service(), 0);
    shutdown();
}

TEST(KeyboardChaining, OnStoresOneAndClearsTheHeldFlagsOnly) {
    // Any nonzero argument counts as on and is stored as exactly 1, negative values included.
    for (int32_t on : {1, 7, -1}) {
        Machine::get().write8(pc::bios_data::shift_flags, 0xFF);
        keyboard_set_chaining(on);
        EXPECT_EQ(keyboard_chain, 1) << on;
        // The low four bits are the held Shift, Ctrl and Alt keys; the high four are the lock
        // states, which must survive: 0xFF becomes 0xF0.
        EXPECT_EQ(bios_flags(), 0xF0) << on;
    }
    // 0xA5 has bits set in both halves, so clearing either one when chaining goes off would show.
    Machine::get().write8(pc::bios_data::shift_flags, 0xA5);
    keyboard_set_chaining(0);
    EXPECT_EQ(keyboard_chain, 0);
    EXPECT_EQ(bios_flags(), 0xA5);
}

TEST(KeyboardChaining, TurningItBackOnForgetsAShiftReleasedWhileTheLibraryHadTheKeys) {
    keyboard_init_chained();
    keys({0x2A}); // left Shift down, seen by the BIOS
    EXPECT_EQ(bios_flags() & 0x02, 0x02);
    keyboard_set_chaining(0);
    keys({0xAA}); // released while only the library listens
    EXPECT_EQ(bios_flags() & 0x02, 0x02) << "the BIOS still believes Shift is held";
    keyboard_set_chaining(1);
    keys({0x1E, 0x9E});
    // Lower-case 0x1E61 proves that the stale Shift bit was cleared; had it stayed, the BIOS would
    // have stored 0x1E41.
    EXPECT_EQ(pc::bios_keyboard_buffer(Machine::get()), std::vector<uint16_t>{0x1E61});
    shutdown();
}

TEST(KeyboardInstall, OwnsVectorNineWithItsWholeExtentLockedUntilTheExitSequence) {
    Machine& m = Machine::get();
    // Read before installation, as the value that old_keyboard_vector must save and shutdown must
    // put back.
    platform::FarPtr bios = m.dpmi().vector(pc::pic::keyboard_vector);
    keyboard_set_chaining(1); // no lasting effect before installation
    keyboard_init();
    EXPECT_EQ(keyboard_chain, 0);
    EXPECT_EQ(old_keyboard_vector, bios);
    platform::FarPtr routine = m.dpmi().vector(pc::pic::keyboard_vector);
    EXPECT_EQ(routine, (platform::FarPtr{platform::code_offset(keyboard_interrupt),
                                         platform::code_selector()}));
    // The exit sequence reaches the removal through this hook.
    EXPECT_EQ(keyboard_exit_hook, keyboard_remove);

    // One lock, covering every variable and the routine's code.
    ASSERT_EQ(m.dpmi().locked().size(), 1u);
    // Locks are compared by linear address, so a data pointer becomes its program offset plus the
    // program's base.
    auto linear = [](const void* p) {
        return platform::program_base_address() + platform::program_offset(p);
    };
    EXPECT_TRUE(m.dpmi().is_locked(linear(key_down), sizeof key_down));
    EXPECT_TRUE(m.dpmi().is_locked(linear(&keyboard_chain), sizeof keyboard_chain));
    // The routine is reached through its code selector, so its linear address starts from that
    // segment's base.
    EXPECT_TRUE(m.dpmi().is_locked(platform::segment_base(routine.selector) + routine.offset, 1));
    // The variables lie in the order they are declared in.
    std::less<const void*> below;
    // std::less orders pointers to unrelated objects, for which the built-in < promises no
    // consistent result.
    EXPECT_TRUE(below(key_down + 255, &last_key));
    EXPECT_TRUE(below(&last_key, &key_prefix));
    EXPECT_TRUE(below(&key_prefix, &old_keyboard_vector));
    EXPECT_TRUE(below(&old_keyboard_vector, &keyboard_chain));

    shutdown();
    EXPECT_EQ(m.dpmi().vector(pc::pic::keyboard_vector), bios);
    EXPECT_TRUE(m.dpmi().locked().empty());
    EXPECT_TRUE(m.audit().empty());
    // Removed: the table keeps its last state and no longer follows the keys.
    keys({0x1E});
    EXPECT_EQ(key_down[0x1E], 0);
    // With the BIOS back on vector 9, the same press that left key_down alone lands in its buffer
    // as 'a'.
    EXPECT_EQ(pc::bios_keyboard_buffer(m), std::vector<uint16_t>{0x1E61});
}

struct Refusal {
    const char* name;
    // Selects the DpmiHost switch that makes one kind of call fail, so both cases share a single
    // test body.
    bool pc::DpmiHost::*failure;
    // Whether a lock taken before the refused call is still held when the process ends.
    bool stays_locked;
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class KeyboardRefused : public testing::TestWithParam<Refusal> {};

TEST_P(KeyboardRefused, StopsWithTheKeyboardMessageAndRemovesNothing) {
    const Refusal& c = GetParam();
    auto r = test::run_in_child([&] {
        Machine::get().dpmi().*c.failure = true;
        // Registered before keyboard_init because exit handlers run in reverse order: this one
        // reports the state after any handler added during that call has run.
        std::atexit([] {
            Machine& m = Machine::get();
            for (const std::string& e : m.journal().entries())
                if (e.rfind("dpmi 06", 0) == 0 || e.rfind("dpmi 0205", 0) == 0)
                    std::fprintf(stderr, "%s\n", e.c_str());
            std::fprintf(stderr, "locked %zu, vector 9 %s\n", m.dpmi().locked().size(),
                         m.dpmi().vector(pc::pic::keyboard_vector) ==
                                 m.dpmi().initial_vector(pc::pic::keyboard_vector)
                             ? "BIOS"
                             : "changed");
        });
        keyboard_init();
        // Should initialisation return, this text would spoil the exact match on standard output
        // below.
        std::fputs("keyboard_init returned", stdout);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nCould not initialize keyboard.\n");
    EXPECT_NE(r.err.find("refused"), std::string::npos) << r.err;
    // DPMI function 0601 unlocks memory; its absence from the journal shows that the failed start
    // did not try to undo the lock.
    EXPECT_EQ(r.err.find("dpmi 0601"), std::string::npos) << "no removal: " << r.err;
    EXPECT_EQ(r.err.find("korvel machine"), std::string::npos) << "the audit is clean: " << r.err;
    EXPECT_NE(r.err.find(c.stays_locked ? "locked 1, vector 9 BIOS" : "locked 0, vector 9 BIOS"),
              std::string::npos)
        << r.err;
}

// Locking comes before the vector is set: a refused lock leaves nothing locked, while a refused
// vector leaves the one lock already made.
INSTANTIATE_TEST_SUITE_P(Table, KeyboardRefused,
                         testing::Values(Refusal{"lock", &pc::DpmiHost::fail_locks, false},
                                         Refusal{"vector", &pc::DpmiHost::fail_set_vector, true}),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             return std::string(info.param.name);
                         });

// A second initialisation, with or without chaining, must not save the
// library's own routine as the previous owner: chaining would then call
// itself without end, and the exit sequence would leave vector 9 with us.
struct Reinit {
    const char* name;
    void (*first)();
    void (*second)();
    // Follows the second initialiser alone, whatever the first one chose.
    bool bios_sees_keys;
};

void PrintTo(const Reinit& r, std::ostream* os) {
    *os << r.name;
}

class KeyboardInitTwice : public testing::TestWithParam<Reinit> {};

TEST_P(KeyboardInitTwice, KeepsTheBiosAsThePreviousOwnerAndTheSecondChainingSetting) {
    const Reinit& c = GetParam();
    Machine& m = Machine::get();
    platform::FarPtr bios = m.dpmi().vector(pc::pic::keyboard_vector);
    c.first();
    c.second();
    EXPECT_EQ(old_keyboard_vector, bios);
    // The second call must not add another lock, or the removal at shutdown could leave one
    // behind.
    EXPECT_EQ(m.dpmi().locked().size(), 1u);
    keys({0x1E, 0x9E});
    EXPECT_EQ(key_down[0x1E], 0);
    EXPECT_EQ(last_key, 0x1E);
    EXPECT_EQ(pc::bios_keyboard_buffer(m),
              c.bios_sees_keys ? std::vector<uint16_t>{0x1E61} : std::vector<uint16_t>{});
    shutdown();
    EXPECT_EQ(m.dpmi().vector(pc::pic::keyboard_vector), bios);
    EXPECT_TRUE(m.dpmi().locked().empty());
    EXPECT_TRUE(m.audit().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardInitTwice,
    testing::Values(Reinit{"plain_then_chained", keyboard_init, keyboard_init_chained, true},
                    Reinit{"chained_then_plain", keyboard_init_chained, keyboard_init, false},
                    Reinit{"plain_twice", keyboard_init, keyboard_init, false}),
    [](const testing::TestParamInfo<Reinit>& info) { return std::string(info.param.name); });

TEST(KeyboardRemove, BeforeInstallationOrAfterShutdownTouchesNeitherVectorNorLocks) {
    Machine& m = Machine::get();
    // Counts DPMI calls 0205 (set vector) and 0601 (unlock). Installation sets the vector too, so
    // after a full cycle the count is compared with an earlier reading and not with zero.
    auto removal_calls = [&m] {
        size_t n = 0;
        for (const std::string& e : m.journal().entries())
            if (e.rfind("dpmi 0205", 0) == 0 || e.rfind("dpmi 0601", 0) == 0) ++n;
        return n;
    };
    keyboard_remove();
    EXPECT_EQ(removal_calls(), 0u);
    keyboard_init();
    shutdown();
    size_t after_shutdown = removal_calls();
    // The hook has already run within shutdown, so a repeated removal must see that nothing is
    // installed and make no DPMI call.
    keyboard_remove();
    EXPECT_EQ(removal_calls(), after_shutdown);
    EXPECT_TRUE(m.audit().empty());
}

} // namespace
