/*
 * Drives the emulated PC from the program's side: DOS time calls, keyboard interrupts through
 * protected-mode vectors, DPMI locks and callbacks, the audit of what is left behind, and the port
 * trace. Interrupts are taken at bus accesses, so a byte fed to the keyboard controller runs no
 * routine until an access or a touch follows. Many tests work on the machine behind
 * Machine::get(), and those that install a vector there give the previous one back. Tests of what
 * happens when a program leaves run it in a child process and judge its exit status and error
 * output.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/firmware/dpmi_host.h"
#include "pc/machine/machine.h"
#include "platform/bios_services.h"
#include "platform/pic.h"
#include "platform/scan_codes.h"
#include "tests/support/child_process.h"
#include "tests/support/dpmi.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"
#include "tests/support/temp_dir.h"

namespace {

using pc::FarPtr;
using pc::Machine;
using test::real_mode_call;

TEST(Dos, TimeOfDayStartsAtTheClockSettingAndAdvancesWithTheMachine) {
    setenv("KORVEL_CLOCK", "13:45:07.25", 1);
    auto r = real_mode_call(pc::service::dos, uint16_t(pc::dos_function::get_time << 8));
    EXPECT_EQ(r.cx(), 13 << 8 | 45);
    EXPECT_EQ(r.dx(), 7 << 8 | 25);
    // The span is chosen to carry through the fields: 7.25 s and 52.75 s make exactly 60 s, so
    // seconds and hundredths come back as 0 and the minute goes from 45 to 46. The clock counts
    // picoseconds, and run_until takes a moment on it, not a span, hence the now().
    Machine::get().run_until(Machine::get().clock().now() + 52'750'000'000'000); // 52.75 s
    r = real_mode_call(pc::service::dos, uint16_t(pc::dos_function::get_time << 8));
    EXPECT_EQ(r.cx(), 13 << 8 | 46);
    EXPECT_EQ(r.dx(), 0 << 8 | 0);
}

TEST(Dos, TimeOfDayWrapsAtMidnight) {
    setenv("KORVEL_CLOCK", "23:59:59.99", 1);
    // Also a moment, here counted from the clock's zero: 20'000'000'000 ps is 0.02 s. From
    // 23:59:59.99 that leads to 00:00:00.01, so CX is 0 and only the hundredths in DL are left, as
    // 1.
    Machine::get().run_until(20'000'000'000); // two hundredths
    auto r = real_mode_call(pc::service::dos, uint16_t(pc::dos_function::get_time << 8));
    EXPECT_EQ(r.cx(), 0);
    EXPECT_EQ(r.dx(), 1);
}

// Without KORVEL_CLOCK the DOS clock starts at the host's local time of day:
// the moments are the host's, the hours, minutes and seconds DOS gives back
// written out by hand.
struct HostMoment {
    int hour, minute, second;
    uint16_t cx, dx; // CH hours, CL minutes, DH seconds, DL hundredths
};

class HostClock : public testing::TestWithParam<HostMoment> {};

TEST_P(HostClock, GivesTheDosTimeOfTheHostsLocalTime) {
    const HostMoment t = GetParam();
    // A KORVEL_CLOCK left in the environment would decide the time instead of the host's clock.
    unsetenv("KORVEL_CLOCK");
    // Stands in for the host's clock, and has to be in place before the first call that needs the
    // machine's time. It holds its own copy of the moment.
    Machine::read_host_local_time = [t] {
        std::tm local{};
        local.tm_hour = t.hour;
        local.tm_min = t.minute;
        local.tm_sec = t.second;
        return local;
    };
    auto r = real_mode_call(pc::service::dos, uint16_t(pc::dos_function::get_time << 8));
    EXPECT_EQ(r.cx(), t.cx);
    EXPECT_EQ(r.dx(), t.dx);
}

// Each field is a plain binary byte, not BCD: 13:45 is 0x0D and 0x2D, so CX is 0x0D2D, and 59
// seconds is 0x3B, so DX is 0x3B00. DL stays 0 in each row because std::tm carries no fraction of
// a second.
INSTANTIATE_TEST_SUITE_P(Moments, HostClock,
                         testing::Values(HostMoment{0, 0, 0, 0x0000, 0x0000},
                                         HostMoment{1, 0, 0, 0x0100, 0x0000},
                                         HostMoment{13, 45, 7, 0x0D2D, 0x0700},
                                         HostMoment{23, 59, 59, 0x173B, 0x3B00}));

// A key routine that looks at the bus while it runs: an interrupt routine is
// never itself interrupted, however many bus accesses it makes.
int routine_runs = 0;
// Written by the routine and read by the test afterwards, because the routine takes no arguments
// and returns nothing.
bool saw_inside = false;
void touching_key_routine() {
    ++routine_runs;
    Machine& m = Machine::get();
    saw_inside = m.in_interrupt();
    m.keyboard_controller().feed(
        pc::code_of(pc::Key::s)); // another byte while this one is in service
    (void)m.in8(test::port::keyboard_data);
    // Acknowledged and ended: only the routine's own running holds the next
    // byte back now.
    const uint8_t b = m.in8(test::port::system_control);
    // The acknowledge is a pulse: the bit is set, then the port gets its former value back. After
    // it and the end of interrupt below, neither the keyboard nor the interrupt controller holds
    // back the byte fed above, so the two touches would enter the routine again if the machine did
    // not keep it out while it runs.
    m.out8(test::port::system_control, uint8_t(b | pc::KeyboardController::port_b_acknowledge));
    m.out8(test::port::system_control, b);
    m.out8(test::port::pic_command, test::end_of_interrupt);
    m.touch();
    m.touch();
}

// The first touch delivers the first byte, and the routine feeds a second one while it runs. The
// count must still be 1 after that touch and reach 2 only with the next one. Each run feeds a
// further byte, so deliveries would go on with each later access. The count is taken from its
// initial 0.
TEST(Interrupts, ARoutineIsNeverEnteredAgainWhileItRunsAndNotInsideCountsAfter) {
    Machine& m = Machine::get();
    pc::FarPtr bios = test::get_protected_vector(pc::pic::keyboard_vector);
    test::set_protected_vector(pc::pic::keyboard_vector, test::program_code(touching_key_routine));
    m.keyboard_controller().feed(pc::code_of(pc::Key::a));
    m.touch();
    EXPECT_EQ(routine_runs, 1) << "the byte that came during the routine waits for its end";
    EXPECT_TRUE(saw_inside);
    EXPECT_FALSE(m.in_interrupt()) << "out of the routine again";
    m.touch();
    EXPECT_EQ(routine_runs, 2) << "then it is delivered at the next access";
    EXPECT_FALSE(m.in_interrupt());
    test::set_protected_vector(pc::pic::keyboard_vector, bios);
}

// A byte ready and acknowledged is delivered at the very next bus access, and
// a 16-bit output is one.
void counting_key_routine() {
    // Reading the data port takes the byte, and the end of interrupt lets the controller deliver
    // IRQ 1 again.
    ++routine_runs;
    Machine::get().in8(test::port::keyboard_data);
    Machine::get().out8(test::port::pic_command, test::end_of_interrupt);
}

struct BusAccess {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*access)();
};

class DeliveredAt : public testing::TestWithParam<BusAccess> {};

TEST_P(DeliveredAt, TheNextBusAccess) {
    Machine& m = Machine::get();
    // The count is shared with the other keyboard tests and between the rows of this one, so it
    // has to start afresh here.
    routine_runs = 0;
    pc::FarPtr bios = test::get_protected_vector(pc::pic::keyboard_vector);
    test::set_protected_vector(pc::pic::keyboard_vector, test::program_code(counting_key_routine));
    // Fed only once the counting routine is installed. The row's access is then the one thing
    // between the byte and the check, so a count of 1 shows that this access delivered it.
    m.keyboard_controller().feed(pc::code_of(pc::Key::a));
    GetParam().access();
    EXPECT_EQ(routine_runs, 1) << GetParam().name;
    test::set_protected_vector(pc::pic::keyboard_vector, bios);
}

// The 16-bit row sends index and value in one output, the index in the low byte: index 2 with 0x0F
// goes out as 0x0F02. The other rows are single-byte accesses to the same port.
INSTANTIATE_TEST_SUITE_P(
    Accesses, DeliveredAt,
    testing::Values(
        BusAccess{"out8", [] { Machine::get().out8(test::port::sequencer_index, 2); }},
        BusAccess{"out16", [] { test::write_indexed(test::port::sequencer_index, 2, 0x0F); }},
        BusAccess{"in8", [] { (void)Machine::get().in8(test::port::sequencer_index); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A mode set forgets what input status 1 said last: the first read after it
// is a fresh look at the beam, not a repeat that moves the clock.
TEST(InputStatus, TheFirstReadAfterAModeSetDoesNotWait) {
    Machine& m = Machine::get();
    test::set_bios_mode(0x13);
    (void)m.in8(test::port::input_status_1); // outside the retrace: 0
    test::set_bios_mode(0x13);
    // Taken after the mode set, so that only the read below can move the clock between the two
    // looks.
    const pc::Picoseconds before = m.clock().now();
    EXPECT_EQ(m.in8(test::port::input_status_1) & test::vertical_retrace_bit, 0);
    EXPECT_EQ(m.clock().now(), before) << "no wait";
    test::set_bios_mode(0x03);
}

TEST(EquipmentList, BitOneReportsTheCoprocessorSetting) {
    for (const char* fpu : {"0", "1"}) {
        // Each setting gets a process of its own, whose machine is made with that value in the
        // environment. The word comes back as four hex digits on standard output.
        auto result = test::run_in_child(
            [] { std::printf("%04X", real_mode_call(pc::service::equipment, 0).ax()); },
            {{"KORVEL_FPU", fpu}});
        uint16_t word = uint16_t(std::stoul(result.out, nullptr, 16));
        // With a coprocessor the word is 0x0023, without one 0x0021: bit 1 is the difference, and
        // masking it out must leave 0x0021 both times.
        EXPECT_EQ((word & 2) != 0, fpu[0] == '1') << result.out;
        EXPECT_EQ(word & ~2u, 0x0021u) << "the other bits do not depend on it";
    }
}

// Leaves only a journal line: it neither reads the byte nor sends an end of interrupt. The vector
// test below depends on that to find IRQ 1 still in service.
void counting_routine() {
    Machine::get().journal().add("routine ran");
}

TEST(Dpmi, VectorsNameRoutinesAndComeBackToTheirOwner) {
    FarPtr owner = test::get_protected_vector(pc::pic::keyboard_vector);
    EXPECT_EQ(owner.selector, pc::selectors::host_code);
    FarPtr mine = test::program_code(counting_routine);
    ASSERT_TRUE(test::set_protected_vector(pc::pic::keyboard_vector, mine));
    EXPECT_EQ(test::get_protected_vector(pc::pic::keyboard_vector), mine);
    // A key byte is delivered through the vector at the next bus access.
    Machine::get().keyboard_controller().feed(pc::code_of(pc::Key::a));
    // Any bus access would do. This one reads the control port and not the data port, so the test
    // itself takes no byte from the keyboard.
    Machine::get().in8(test::port::system_control);
    EXPECT_EQ(Machine::get().journal().entries().back(), "routine ran");
    // The routine never acknowledged: IRQ 1 stays in service and no second byte comes.
    Machine::get().keyboard_controller().feed(
        uint8_t(pc::code_of(pc::Key::a) | pc::scan::break_bit));
    Machine::get().in8(test::port::system_control);
    // The release byte is held back because the first interrupt was not ended. Once the test sends
    // the end of interrupt in the routine's place, the next access delivers it and the pending
    // count falls to 0.
    EXPECT_EQ(Machine::get().keyboard_controller().pending(), 1u);
    Machine::get().out8(test::port::pic_command, test::end_of_interrupt);
    Machine::get().in8(test::port::system_control);
    EXPECT_EQ(Machine::get().keyboard_controller().pending(), 0u);
    // The owner's vector has to be back before the audit is asked, since a vector that still names
    // the program's routine is one of the things it reports.
    test::set_protected_vector(pc::pic::keyboard_vector, owner);
    EXPECT_TRUE(Machine::get().audit().empty());
}

TEST(Dpmi, LocksCanBeRefusedForTests) {
    EXPECT_TRUE(test::lock_linear_region(0x1000, 16));
    EXPECT_TRUE(Machine::get().dpmi().is_locked(0x1000, 16));
    EXPECT_TRUE(test::unlock_linear_region(0x1000, 16));
    EXPECT_FALSE(Machine::get().dpmi().is_locked(0x1000, 16));
    // Makes the host turn down lock requests from here on. The same region was locked without
    // trouble above, so the refusal comes from this switch and not from the address or size.
    Machine::get().dpmi().fail_locks = true;
    EXPECT_FALSE(test::lock_linear_region(0x1000, 16));
}

// A global, because the callback is a plain function that gets nothing but the register block. It
// copies the whole block, so the test can look at it after the call has returned.
pc::RealModeRegs seen;
void callback(pc::RealModeRegs* r) {
    seen = *r;
}

TEST(Dpmi, ACallbackHandsTheCallersRegistersToItsRoutine) {
    // The host is given this block's address for the callback's register image, so it must live as
    // long as the callback stays allocated.
    static pc::RealModeRegs regs;
    std::optional<pc::RealPtr> allocated = test::allocate_real_mode_callback(callback, &regs);
    ASSERT_TRUE(allocated);
    pc::RealPtr at = *allocated;
    pc::RealModeRegs from_driver{};
    from_driver.eax = 0x000B;
    from_driver.ecx = 100;
    // Enters the callback at its real-mode address, as a driver would. The two values differ, so
    // registers handed over in the wrong place would show.
    Machine::get().far_call(at, from_driver);
    EXPECT_EQ(seen.eax, 0x000Bu);
    EXPECT_EQ(seen.ecx, 100u);
    // Asked while the callback is still allocated. Freeing it must clear this line, and a second
    // free must fail without bringing anything back into the audit.
    EXPECT_EQ(Machine::get().audit(),
              std::vector<std::string>{"1 real-mode callback not freed: free it (DPMI function "
                                       "0304h) (korvel: call shutdown() before leaving)"});
    EXPECT_TRUE(test::free_real_mode_callback(at));
    EXPECT_FALSE(test::free_real_mode_callback(at)) << "freed twice";
    EXPECT_TRUE(Machine::get().audit().empty());
}

TEST(Audit, ACleanExitStaysClean) {
    auto r = test::run_in_child([] {
        test::set_bios_mode(0x13);
        test::set_bios_mode(0x03);
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// The child's own code ends in success, so the status 3 comes from the audit at exit. Only the
// start of the vector's line is looked for here; the next test checks the lines in full.
TEST(Audit, WhatIsLeftBehindTurnsSuccessIntoStatusThree) {
    auto r = test::run_in_child([] {
        test::set_bios_mode(0x13);
        test::set_protected_vector(pc::pic::keyboard_vector, test::program_code(counting_routine));
    });
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("korvel machine: vector 9 is"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("korvel machine: the screen was left in video mode 13"), std::string::npos)
        << r.err;
}

// Each line says what was left, then what the program should have done before
// it left: in the terms of any DOS program, and the one call of korvel's that
// does it all.
TEST(Audit, EachLineSaysWhatTheProgramShouldHaveDone) {
    auto r = test::run_in_child([] {
        test::set_bios_mode(0x13);
        test::set_protected_vector(pc::pic::keyboard_vector, test::program_code(counting_routine));
        static pc::RealModeRegs regs;
        std::optional<pc::RealPtr> at = test::allocate_real_mode_callback(callback, &regs);
        // Without a callback the child leaves fewer things behind, and the count of lines below
        // then fails.
        if (!at) return;
        pc::RealModeRegs r{};
        // Mouse function 0Ch takes the event mask in CX and the handler's address in ES:DX. The
        // address is the callback's, so this one allocation leads to two lines: the driver still
        // calling it, and the callback not freed.
        r.eax = 0x000C;
        r.ecx = 0x001F;
        r.edx = at->offset;
        r.es = at->segment;
        test::real_mode_call(pc::service::mouse, r);
    });
    EXPECT_EQ(r.status, 3);
    // Only the two ends of a line are compared. What lies between, such as the address a vector
    // points to, can differ from build to build.
    struct Line {
        std::string starts, ends;
    };
    const std::string way_out = " (korvel: call shutdown() before leaving)";
    // Compared by position, so the order of the reports is part of the test: vector, mouse driver,
    // callback, video mode.
    const std::vector<Line> expected = {
        {"korvel machine: vector 9 is ",
         ": the keyboard routine is still installed; give vector 9 back" + way_out},
        {"korvel machine: the mouse driver still calls ",
         " (mask 001F): the event handler is still installed; give the driver its previous "
         "handler back (int 33h, function 0Ch or 14h)" +
             way_out},
        {"korvel machine: 1 real-mode callback not freed: free it (DPMI function 0304h)", way_out},
        {"korvel machine: the screen was left in video mode 13, not text mode: set text mode 3 "
         "(int 10h, AX=0003h)",
         way_out},
    };
    std::vector<std::string> lines;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), expected.size()) << r.err;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Searching backwards from position 0 can only match at the very start, which makes this a
        // test for a prefix.
        EXPECT_EQ(lines[i].rfind(expected[i].starts, 0), 0u) << lines[i];
        // The length is checked first, because for a line shorter than its ending the subtraction
        // would wrap round to a huge position and compare would throw.
        EXPECT_TRUE(lines[i].size() >= expected[i].ends.size() &&
                    lines[i].compare(lines[i].size() - expected[i].ends.size(), std::string::npos,
                                     expected[i].ends) == 0)
            << lines[i];
    }
}

// The audit turns only a success into 3. A program that already fails keeps its own status, here
// 1, and the report is still printed.
TEST(Audit, AFailureStatusIsKept) {
    auto r = test::run_in_child([] {
        test::set_bios_mode(0x13);
        std::exit(1);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("video mode 13"), std::string::npos);
}

} // namespace

namespace {

// The port trace: off until asked for, bounded when on, each access named
// by the register it reached.
TEST(PortTrace, RecordsNothingUntilAskedAndKeepsTheFirstOfALongRun) {
    Machine& m = Machine::get();
    m.out8(test::port::sequencer_index, 2);
    EXPECT_TRUE(m.port_trace().entries().empty());
    // Room for three entries. Five accesses follow, a word output counting as one, so the two DAC
    // writes are dropped and the first three stay.
    m.record_ports(3);
    test::write_indexed(test::port::sequencer_index, pc::vga::seq::map_mask, 0x05);
    // Selects the register that the read of the data port next door reaches. The trace has to
    // remember this index to name that read crtc.offset.
    m.out8(test::port::crtc_index, pc::vga::crtc::offset);
    (void)m.in8(test::port::crtc_index + 1);
    m.out8(test::port::dac_write_index, 7);
    m.out8(test::port::dac_data, 1);
    const auto& t = m.port_trace().entries();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].what, "seq.map_mask=05");
    EXPECT_EQ(t[0].width, 16);
    // One 16-bit output holds both halves: index 2 in the low byte and the mask 05 in the high
    // byte.
    EXPECT_EQ(t[0].value, 0x0502);
    EXPECT_EQ(t[1].what, "crtc.index=offset");
    EXPECT_EQ(t[2].kind, pc::PortAccess::Kind::in);
    // Only the name and the arrow are checked, since the value read depends on the mode the
    // machine is in.
    EXPECT_EQ(t[2].what.rfind("crtc.offset->", 0), 0u) << t[2].what;
    EXPECT_EQ(m.port_trace().dropped(), 2u);
}

TEST(PortTrace, TheFileStopsAtItsLimitAndSaysWhere) {
    test::TempDir dir;
    pc::PortTrace trace;
    std::string error;
    ASSERT_TRUE(trace.write_to(dir.file("t.txt"), error, 2)) << error;
    // Five accesses against a limit of two lines: values 00 and 01 are written, and the other
    // three give way to a single closing line, which does not count towards the limit. The time is
    // given in picoseconds, so 2'000'000 prints as 2.000 microseconds.
    for (uint16_t v = 0; v < 5; ++v)
        trace.add({pc::PortAccess::Kind::out, 8, 0x3C8, v, 4, 17, 2'000'000, "dac.write_index=0"});
    trace.flush();
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.txt"))) << "a trace appears only whole";
    // Finishing is what makes the file appear under its name; flushing alone does not. An empty
    // string means that no error came up.
    ASSERT_EQ(trace.finish(), "");
    std::ifstream in(dir.file("t.txt"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "# korvel port trace: frame line time_us access port value register\n"
                          "4 17 2.000 out8 03C8 00 dac.write_index=0\n"
                          "4 17 2.000 out8 03C8 01 dac.write_index=0\n"
                          "# cut here at frame 4 line 17: the trace's line limit\n");
}

} // namespace
