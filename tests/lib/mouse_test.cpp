/*
 * Checks the mouse routines against an emulated PC. Tests call the init, setter and shutdown
 * routines, then compare the driver calls recorded in the machine's journal, the emulated driver's
 * own state and the global mouse record. A hardware report takes the opposite path: it waits in
 * the machine until a bus access, then enters the registered callback, which fills that record.
 * The journal also records setup calls, so it is cleared just before a step whose calls are to be
 * compared alone. Cases that end the program run in a child process and are judged by exit status
 * and output.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/bus.h"
#include "pc/machine/machine.h"
#include "platform/pic.h"
#include "tests/support/child_process.h"
#include "tests/support/fatal_error.h"
#include "tests/support/real_mode.h"
#include <korvel/korvel.h>

namespace {

using pc::Machine;

// Keeps journal order, which the callers rely on when they compare whole sequences. Searching
// backwards from position 0 can match only at the start, so this is a prefix test.
std::vector<std::string> entries_starting(const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& e : Machine::get().journal().entries())
        for (const std::string& p : prefixes)
            if (e.rfind(p, 0) == 0) {
                out.push_back(e);
                // An entry that matches several prefixes must still be listed once.
                break;
            }
    return out;
}

std::vector<std::string> driver_calls() {
    return entries_starting({"int 33"});
}

// Builds the text the journal is expected to hold, so the layout has to match it character for
// character. For example, int33(0x0007, 0, 80, 2400) gives "int 33 ax=0007 bx=0000 cx=0050 dx=0960
// es=0000".
std::string int33(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t es = 0) {
    return pc::format("int 33 ax=%04X bx=%04X cx=%04X dx=%04X es=%04X", ax, bx, cx, dx, es);
}

// A report from the mouse hardware, delivered at the next bus access.
void mouse_report(int32_t dx, int32_t dy, uint8_t buttons) {
    Machine::get().mouse().report(dx, dy, buttons);
    Machine::get().touch();
}

TEST(MouseInit, RegistersTheHandlerThroughACallbackAndCentresOnZero) {
    Machine& m = Machine::get();
    ASSERT_EQ(mouse_init(), 1);
    // The order counts: function 0 resets the driver and tells whether there is one, 14h exchanges
    // the event handler, and 4 moves the pointer. The mask 1Fh asks for movement and for press and
    // release of the left and right buttons.
    EXPECT_EQ(driver_calls(),
              (std::vector<std::string>{
                  int33(0x0000, 0, 0, 0),
                  int33(0x0014, 0, 0x001F, mouse_callback.offset, mouse_callback.segment),
                  int33(0x0004, 0, 0, 0)}));
    EXPECT_EQ(m.mouse().handler(), mouse_callback);
    EXPECT_EQ(m.mouse().handler_mask(), 0x1F);
    EXPECT_EQ(m.dpmi().callbacks_in_use(), 1);
    EXPECT_EQ(mouse.initialized, 1);
    EXPECT_EQ(mouse_exit_hook, mouse_remove);
    // Function 14h hands back the handler it replaces. None was installed before, so zeros are
    // saved, and removal later sends the same zeros.
    EXPECT_EQ(old_mouse_handler.segment, 0);
    EXPECT_EQ(old_mouse_handler.offset, 0);
    EXPECT_EQ(old_mouse_handler.mask, 0);
    EXPECT_EQ(m.mouse().x(), 0);
    EXPECT_EQ(m.mouse().y(), 0);
    EXPECT_EQ((std::vector<int32_t>{mouse.x, mouse.y, mouse.set_x, mouse.set_y}),
              (std::vector<int32_t>{0, 0, 0, 0}));

    // What the event path touches is locked: data, and the code from each routine on.
    auto linear = [](const void* p) {
        return platform::program_base_address() + platform::program_offset(p);
    };
    EXPECT_TRUE(m.dpmi().is_locked(linear(&mouse), sizeof mouse));
    EXPECT_TRUE(m.dpmi().is_locked(linear(&mouse_callback_regs), sizeof mouse_callback_regs));
    EXPECT_TRUE(m.dpmi().is_locked(linear(&mouse_exit_hook), sizeof mouse_exit_hook));
    for (const void* code :
         {platform::code_address(mouse_event_handler), platform::code_address(mouse_remove)})
        EXPECT_TRUE(m.dpmi().is_locked(linear(code), 1));

    // Once initialised, another call does nothing at all.
    m.journal().clear();
    EXPECT_EQ(mouse_init(), 1);
    EXPECT_TRUE(m.journal().entries().empty());
    shutdown();
    EXPECT_TRUE(m.audit().empty());
}

TEST(MouseInit, WithoutADriverReportsNoMouseAndTheExitSequenceLeavesTheDriverAlone) {
    // Set ahead of the machine's first use in this test, so that the reset call finds no driver.
    setenv("KORVEL_MOUSE", "0", 1);
    Machine& m = Machine::get();
    keyboard_init();
    EXPECT_EQ(mouse_init(), 0);
    // The reset is still issued, since its answer is how a missing driver is noticed. Nothing may
    // follow it.
    EXPECT_EQ(driver_calls(), std::vector<std::string>{int33(0x0000, 0, 0, 0)});
    ASSERT_EQ(m.dpmi().locked().size(), 1u) << "the keyboard's extent only";
    EXPECT_EQ(mouse_exit_hook, nullptr);
    EXPECT_EQ(mouse.initialized, 0);
    mouse_report(5, 5, 1);
    EXPECT_EQ(mouse.event, 0);
    m.journal().clear();
    shutdown();
    EXPECT_TRUE(driver_calls().empty());
    // DPMI function 0205h sets a protected-mode interrupt vector, so one such entry means the
    // keyboard's vector was put back.
    EXPECT_EQ(entries_starting({"dpmi 0205"}).size(), 1u) << "the keyboard was removed";
}

struct HostFailure {
    const char* name;
    // A pointer to member lets one test body switch on either failure in the live host.
    bool pc::DpmiHost::*failure;
};

// GoogleTest finds this overload by argument type and uses it to show the parameter in failure
// messages, in place of raw bytes.
void PrintTo(const HostFailure& f, std::ostream* os) {
    *os << f.name;
}

class MouseInitRefused : public testing::TestWithParam<HostFailure> {};

TEST_P(MouseInitRefused, ReportsNoMouseWithNothingRegistered) {
    Machine& m = Machine::get();
    // The reset succeeds first and the failure strikes afterwards, so mouse_init has to undo its
    // own partial work before it returns 0.
    m.dpmi().*GetParam().failure = true;
    EXPECT_EQ(mouse_init(), 0);
    EXPECT_EQ(driver_calls(), std::vector<std::string>{int33(0x0000, 0, 0, 0)})
        << "the driver never hears of a handler";
    EXPECT_TRUE(m.mouse().handler_restored());
    EXPECT_EQ(m.dpmi().callbacks_in_use(), 0);
    EXPECT_TRUE(m.dpmi().locked().empty()) << "what was locked is unlocked again";
    EXPECT_EQ(mouse_exit_hook, nullptr);
    EXPECT_EQ(mouse.initialized, 0);
    m.journal().clear();
    shutdown();
    EXPECT_TRUE(driver_calls().empty());
    EXPECT_TRUE(m.audit().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, MouseInitRefused,
                         testing::Values(HostFailure{"lock", &pc::DpmiHost::fail_locks},
                                         HostFailure{"callback", &pc::DpmiHost::fail_callbacks}),
                         [](const testing::TestParamInfo<HostFailure>& info) {
                             // GoogleTest makes this part of the test's name, so it must be unique
                             // in the table and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

struct Position {
    int32_t x, y;
    // The register values expected for x and y: the low 16 bits of eight times each.
    uint16_t cx, dx;
};

void PrintTo(const Position& p, std::ostream* os) {
    *os << p.x << ", " << p.y;
}

class MouseSetPosition : public testing::TestWithParam<Position> {};

TEST_P(MouseSetPosition, SendsEightTimesThePixelsAndRemembersThePreviousPosition) {
    const Position& p = GetParam();
    mouse_init();
    mouse_report(96, 48, 0); // the pointer at 12, 6
    // The old position is compared with 12, 6 below, which means something only if the report
    // really arrived.
    ASSERT_EQ(mouse.x, 12);
    Machine::get().journal().clear();
    mouse.set_position(p.x, p.y);
    EXPECT_EQ(driver_calls(), std::vector<std::string>{int33(0x0004, 0, p.cx, p.dx)});
    // The record keeps the full 32-bit values, even where the registers lost the upper bits: x =
    // 8192 stays 8192 although CX was 0.
    EXPECT_EQ((std::vector<int32_t>{mouse.x, mouse.y, mouse.set_x, mouse.set_y, mouse.old_x,
                                    mouse.old_y}),
              (std::vector<int32_t>{p.x, p.y, p.x, p.y, 12, 6}));
    shutdown();
}

// In the last row, -1 * 8 = -8 and 8191 * 8 = 65528 both leave FFF8h in 16 bits.
INSTANTIATE_TEST_SUITE_P(Table, MouseSetPosition,
                         testing::Values(Position{10, 20, 80, 160},
                                         Position{8192, 0, 0, 0}, // 65536 has no low 16 bits
                                         Position{-1, 8191, 0xFFF8, 0xFFF8}));

TEST(MouseRanges, SendEightTimesThePixelsUncompared) {
    mouse_init();
    Machine::get().journal().clear();
    mouse.x_range(10, 300);
    // The minimum lies above the maximum on purpose: 160 and 80 go out in that order, neither
    // swapped nor refused.
    mouse.y_range(20, 10);
    EXPECT_EQ(driver_calls(),
              (std::vector<std::string>{int33(0x0007, 0, 80, 2400), int33(0x0008, 0, 160, 80)}));
    EXPECT_EQ(Machine::get().mouse().x_range(), (pc::MouseDriver::Range{80, 2400}));
    // Init left the pointer at 0, below the new minimum of 80.
    EXPECT_EQ(Machine::get().mouse().x(), 80) << "the driver keeps the pointer in range";
    shutdown();
}

struct Speed {
    int32_t horizontal, vertical;
    bool sent;
};

void PrintTo(const Speed& s, std::ostream* os) {
    *os << s.horizontal << ", " << s.vertical;
}

class MouseSetSpeed : public testing::TestWithParam<Speed> {};

TEST_P(MouseSetSpeed, SendsOnlySensitivitiesFromOneToAHundred) {
    const Speed& s = GetParam();
    mouse_init();
    Machine::get().journal().clear();
    mouse.set_speed(s.horizontal, s.vertical);
    if (s.sent) {
        EXPECT_EQ(driver_calls(), std::vector<std::string>{int33(0x001A, uint16_t(s.horizontal),
                                                                 uint16_t(s.vertical), 80)});
        EXPECT_EQ(Machine::get().mouse().horizontal_sensitivity(), s.horizontal);
        EXPECT_EQ(Machine::get().mouse().double_speed_threshold(), 80);
    } else {
        EXPECT_TRUE(driver_calls().empty());
    }
    shutdown();
}

// Each of the first four rows breaks one bound in one argument while the other is a valid 50, so a
// single bad value must hold back the whole call. The last two rows show that 1 and 100 themselves
// are allowed.
INSTANTIATE_TEST_SUITE_P(Table, MouseSetSpeed,
                         testing::Values(Speed{0, 50, false}, Speed{101, 50, false},
                                         Speed{50, 0, false}, Speed{50, 101, false},
                                         Speed{1, 1, true}, Speed{100, 100, true}));

// The registers as the driver passes them to its handler, conditions in AX, buttons in BX and
// position in CX and DX, followed by the record they should produce.
struct DriverRegisters {
    uint16_t ax, bx, cx, dx;
    uint8_t left, right;
    int32_t x, y;
    uint8_t event;
};

void PrintTo(const DriverRegisters& d, std::ostream* os) {
    *os << pc::format("ax=%04X bx=%04X cx=%04X dx=%04X", d.ax, d.bx, d.cx, d.dx);
}

class MouseEvent : public testing::TestWithParam<DriverRegisters> {};

TEST_P(MouseEvent, StoresButtonsPositionAndConditions) {
    const DriverRegisters& d = GetParam();
    mouse_init();
    pc::RealModeRegs r{};
    r.eax = d.ax;
    r.ebx = d.bx;
    r.ecx = d.cx;
    r.edx = d.dx;
    // Entering the callback directly allows register values to be chosen freely, without moving
    // the emulated mouse there first.
    Machine::get().far_call(mouse_callback, r);
    EXPECT_EQ(mouse.left_button, d.left);
    // The right button is stored as its bit in BX, so pressed reads 2 and not 1.
    EXPECT_EQ(mouse.right_button, d.right);
    EXPECT_EQ(mouse.x, d.x);
    EXPECT_EQ(mouse.y, d.y);
    EXPECT_EQ(mouse.event, d.event);
    EXPECT_EQ(mouse_callback_regs.ecx, d.cx) << "the host filled the structure";
    shutdown();
}

// Positions are divided by eight and rounded down: 100 gives 12, 53 gives 6, and 7 gives 0. Read
// as signed, FFFFh and 8000h would come out negative instead of 8191 and 4096.
INSTANTIATE_TEST_SUITE_P(Table, MouseEvent,
                         testing::Values(DriverRegisters{0x000B, 3, 100, 53, 1, 2, 12, 6, 0x0B},
                                         // Driver coordinates are unsigned: 0..8191 pixels.
                                         DriverRegisters{0x0001, 0, 0xFFFF, 0x8000, 0, 0, 8191,
                                                         4096, 0x01},
                                         // Only the low byte of BX holds the buttons.
                                         DriverRegisters{0x0014, 0x0100, 7, 8, 0, 0, 0, 1, 0x14}));

TEST(MouseEvent, ComesFromTheDriverAtTheNextBusAccess) {
    mouse_init();
    Machine::get().mouse().report(100, 53, 3);
    EXPECT_EQ(mouse.event, 0) << "nothing happens until the program touches the machine";
    Machine::get().touch();
    // Movement (01h), left press (02h) and right press (08h) arrive together as 0Bh.
    EXPECT_EQ(mouse.event, 0x0B);
    EXPECT_EQ(mouse.left_button, 1);
    EXPECT_EQ(mouse.right_button, 2);
    EXPECT_EQ(mouse.x, 12);
    EXPECT_EQ(mouse.y, 6);
    // A movement alone is an event too, enough to end a program's main loop.
    mouse_report(0, 0, 0);
    // The report before this one released both buttons. Only the position changes here, 100 + 8 =
    // 108, which is pixel 13. The event reads 01h alone, so a new event replaces the last one and
    // does not add to it.
    mouse_report(8, 0, 0);
    EXPECT_EQ(mouse.event, 0x01);
    EXPECT_EQ(mouse.left_button, 0);
    EXPECT_EQ(mouse.x, 13);
    shutdown();
    // After removal the record keeps its last values and hears of nothing.
    mouse_report(80, 0, 2);
    EXPECT_EQ(mouse.x, 13);
    EXPECT_EQ(mouse.event, 0x01);
}

TEST(MouseRemove, BeforeInitDoesNothingAndAfterItInitWorksAgain) {
    Machine& m = Machine::get();
    mouse_remove();
    EXPECT_TRUE(m.journal().entries().empty());

    ASSERT_EQ(mouse_init(), 1);
    m.journal().clear();
    mouse_remove();
    EXPECT_EQ(driver_calls(), std::vector<std::string>{int33(0x000C, 0, 0, 0, 0)});
    EXPECT_EQ(entries_starting({"dpmi 0304"}).size(), 1u);
    EXPECT_TRUE(m.mouse().handler_restored());
    EXPECT_EQ(mouse.initialized, 0);
    EXPECT_EQ(mouse_exit_hook, mouse_remove) << "the hook stays set";

    ASSERT_EQ(mouse_init(), 1);
    EXPECT_EQ(m.mouse().handler(), mouse_callback);
    // One callback and not two: the first was freed by the removal, not left behind.
    EXPECT_EQ(m.dpmi().callbacks_in_use(), 1);
    mouse_report(8, 8, 0);
    EXPECT_EQ(mouse.x, 1);
    shutdown();
    EXPECT_TRUE(m.audit().empty());
}

struct Call {
    const char* name;
    void (*call)();
};

void PrintTo(const Call& c, std::ostream* os) {
    *os << c.name;
}

class MouseNotInitialized : public testing::TestWithParam<Call> {};

TEST_P(MouseNotInitialized, SettingRoutinesStopWithTheMouseMessage) {
    // The call ends the program, so it needs a process of its own.
    auto r = test::run_in_child(GetParam().call);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nMouse function call failed. Mouse was not "
                     "initialized.\n");
    EXPECT_EQ(r.err, test::fatal_line("Mouse function call failed. Mouse was not initialized."))
        << "the audit is clean";
}

// The out-of-range speed stops the program too, although an initialised mouse would ignore it: the
// check for initialisation comes before the range check.
INSTANTIATE_TEST_SUITE_P(
    Table, MouseNotInitialized,
    testing::Values(Call{"x_range", [] { mouse.x_range(0, 10); }},
                    Call{"y_range", [] { mouse.y_range(0, 10); }},
                    Call{"set_position", [] { mouse.set_position(1, 1); }},
                    Call{"set_speed_out_of_range", [] { mouse.set_speed(0, 0); }},
                    Call{"set_speed", [] { mouse.set_speed(50, 50); }},
                    Call{"after_shutdown",
                         [] {
                             mouse_init();
                             shutdown();
                             mouse.set_position(1, 1);
                         }},
                    Call{"without_driver",
                         [] {
                             setenv("KORVEL_MOUSE", "0", 1);
                             mouse_init();
                             mouse.x_range(0, 10);
                         }}),
    [](const testing::TestParamInfo<Call>& info) { return std::string(info.param.name); });

// The steps of the exit sequence as the machine received them.
std::vector<std::string> exit_steps() {
    return entries_starting({"dpmi 0205", "int 33", "dpmi 0304", "heap free", "int 10"});
}

TEST(ExitSequenceWithInput, UndoesKeyboardThenMouseThenMemoryThenTheMode) {
    Machine& m = Machine::get();
    keyboard_init();
    ASSERT_EQ(mouse_init(), 1);
    // Copied now, so the expected text does not depend on what removal leaves in the global.
    platform::RealPtr callback = mouse_callback;
    platform::FarPtr bios = m.dpmi().initial_vector(pc::pic::keyboard_vector);
    mem_alloc(100);
    m.journal().clear();
    shutdown();
    // The speed goes out while the mouse still counts as initialised, since setting it later would
    // be a fatal error. The handler is taken off before its callback is freed, or the driver could
    // call an address that is no longer valid. The freed size includes the block's header.
    EXPECT_EQ(exit_steps(),
              (std::vector<std::string>{
                  pc::format("dpmi 0205 bl=09 %04X:%08X", bios.selector, bios.offset),
                  int33(0x001A, 50, 50, 80), int33(0x000C, 0, 0, 0, 0),
                  pc::format("dpmi 0304 %04X:%04X", callback.segment, callback.offset),
                  pc::format("heap free %zu", 100 + sizeof(MemBlockHeader)), "int 10 ax=0003"}));
    EXPECT_TRUE(m.audit().empty());

    // A second run finds nothing left to undo.
    m.journal().clear();
    shutdown();
    // The mode is set on each run, while the other steps depend on something being left to undo.
    EXPECT_EQ(exit_steps(), std::vector<std::string>{"int 10 ax=0003"});
}

TEST(ExitSequenceWithInput, AFatalErrorAfterShutdownNeverAsksTheRemovedMouseForItsSpeed) {
    auto r = test::run_in_child([] {
        keyboard_init();
        mouse_init();
        shutdown();
        // Setting the speed of a removed mouse is itself a fatal error, so the exit sequence must
        // skip it here, and "Late." must be the message that is printed.
        fatal_error("Late.");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nLate.\n");
    EXPECT_EQ(r.err, test::fatal_line("Late."));
}

TEST(ExitSequenceWithInput, TheAuditIsCleanAfterAFatalErrorInTheMainLoop) {
    auto r = test::run_in_child(
        [] {
            keyboard_init();
            mouse_init();
            test::set_bios_mode(0x13);
            mem_alloc(1000);
            // The budget is 2048 bytes: the first 1000 fit, and 2000 more do not.
            mem_alloc(2000); // beyond the budget
        },
        {{"KORVEL_MEMORY", "2K"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nMemory exhausted.\n");
    EXPECT_EQ(r.err, test::fatal_line("Memory exhausted."));
}

// Returning without shutdown leaves three things behind, the keyboard vector, the driver's handler
// and the callback, and the audit must name each one and turn the exit status into 3.
TEST(ExitSequenceWithInput, LeavingWithoutItIsReportedByTheAudit) {
    auto r = test::run_in_child([] {
        keyboard_init();
        mouse_init();
    });
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("korvel machine: vector 9 is"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("korvel machine: the mouse driver still calls"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("korvel machine: 1 real-mode callback not freed"), std::string::npos)
        << r.err;
}

} // namespace
