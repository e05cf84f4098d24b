// A service call on the trace's line: the registers its function reads, and
// after "->" those it answers in, as they came back.
#include <gtest/gtest.h>

#include "harness/child_process.h"
#include "pc/diagnostics/service_call_text.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"

namespace {

using test::regs16;

struct CallCase {
    uint8_t vector;
    pc::RealModeRegs in, out;
    const char* text;
};

TEST(ServiceCallText, ShowsTheRegistersInAndThoseThatCarryTheAnswer) {
    for (const CallCase& c : {
             // A mode set answers nothing; the current mode in AX and BX.
             CallCase{0x10, regs16(0x0013), regs16(0x0013), "int 10 ax=0013"},
             CallCase{0x10, regs16(0x0F00), regs16(0x5003), "int 10 ax=0F00 -> ax=5003 bx=0000"},
             CallCase{0x11, regs16(0x0000), regs16(0x0023), "int 11 ax=0000 -> ax=0023"},
             // The time of day: an answer equal to what was in CX is shown
             // all the same.
             CallCase{0x21, regs16(0x2C00), regs16(0x2C00, 0, 0x0000, 0x1E05),
                      "int 21 ax=2C00 -> cx=0000 dx=1E05"},
             CallCase{0x33, regs16(0x0000), regs16(0xFFFF, 2), "int 33 ax=0000 -> ax=FFFF bx=0002"},
             CallCase{0x33, regs16(0x0003), regs16(0x0003, 1, 0x00A0, 0x0064),
                      "int 33 ax=0003 -> bx=0001 cx=00A0 dx=0064"},
             CallCase{0x33, regs16(0x0004, 0, 0x00A0, 0x0064), regs16(0x0004, 0, 0x00A0, 0x0064),
                      "int 33 ax=0004 cx=00A0 dx=0064"},
             CallCase{0x33, regs16(0x0014, 0, 0x001F, 0x1234, 0xF100),
                      regs16(0x0014, 0, 0x0000, 0x0000, 0x0000),
                      "int 33 ax=0014 cx=001F dx=1234 es=F100 -> cx=0000 dx=0000 es=0000"},
             CallCase{0x33, regs16(0x001A, 50, 50, 80), regs16(0x001A, 50, 50, 80),
                      "int 33 ax=001A bx=0032 cx=0032 dx=0050"},
             CallCase{0x33, regs16(0x001B), regs16(0x001B, 50, 50, 80),
                      "int 33 ax=001B -> bx=0032 cx=0032 dx=0050"},
             // A function the table does not know: AX, and what changed.
             CallCase{0x33, regs16(0x0024, 7, 7), regs16(0x0024, 7, 9),
                      "int 33 ax=0024 -> cx=0009"},
             CallCase{0x16, regs16(0x0000), regs16(0x0000), "int 16 ax=0000"},
         }) {
        EXPECT_EQ(pc::service_call_text(c.vector, c.in, c.out), c.text);
    }
}

// On the machine: the call is traced once, after it returned, with the
// answer the program was given, at the moment it was made.
TEST(ServiceCallText, TheTraceShowsTheTimeOfDayTheProgramWasGiven) {
    auto r = harness::run_in_child(
        [] {
            pc::Machine& m = test::machine();
            m.record_ports();
            pc::RealModeRegs call = regs16(0x2C00);
            m.real_mode_interrupt(0x21, call);
            for (const pc::PortAccess& a : m.port_trace().entries())
                std::printf("%d %s\n", int(a.kind), a.what.c_str());
            std::fflush(stdout);
            std::_Exit(0);
        },
        {{"KORVEL_DISPLAY", "headless"}, {"KORVEL_CLOCK", "12:34:56.78"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 int 21 ax=2C00 -> cx=0C22 dx=384E\n");
}

// The DPMI calls in that interface's registers: what each was given, and
// what it answered or "carry" for a call refused.
TEST(ServiceCallText, ShowsADpmiCallInItsRegisters) {
    const pc::FarPtr handler{0x00012345, 0x0167};
    const pc::RealPtr callback{0xF100, 0x0010};
    for (const auto& [text, expected] : std::vector<std::pair<std::string, const char*>>{
             {pc::dpmi_vector_text(0x0204, 0x09, handler, true),
              "dpmi ax=0204 bl=09 -> cx:edx=0167:00012345"},
             {pc::dpmi_vector_text(0x0205, 0x09, handler, true),
              "dpmi ax=0205 bl=09 cx:edx=0167:00012345"},
             {pc::dpmi_vector_text(0x0205, 0x1C, handler, false),
              "dpmi ax=0205 bl=1C cx:edx=0167:00012345 -> carry"},
             {pc::dpmi_region_text(0x0600, 0x0021ABCD, 0x00012345, true),
              "dpmi ax=0600 bx:cx=0021:ABCD si:di=0001:2345"},
             {pc::dpmi_region_text(0x0601, 0x00001000, 0x20, false),
              "dpmi ax=0601 bx:cx=0000:1000 si:di=0000:0020 -> carry"},
             {pc::dpmi_callback_text(0x0303, handler, callback, true),
              "dpmi ax=0303 ds:esi=0167:00012345 -> cx:dx=F100:0010"},
             {pc::dpmi_callback_text(0x0303, handler, {}, false),
              "dpmi ax=0303 ds:esi=0167:00012345 -> carry"},
             {pc::dpmi_callback_text(0x0304, {}, callback, true), "dpmi ax=0304 cx:dx=F100:0010"},
             {pc::dpmi_callback_text(0x0304, {}, callback, false),
              "dpmi ax=0304 cx:dx=F100:0010 -> carry"},
         })
        EXPECT_EQ(text, expected);
}

// On the machine, each DPMI service the program reaches is a call in the
// trace, in the order it was made, with whether the host refused it.
TEST(ServiceCallText, TheTraceHoldsEachDpmiCallTheProgramMade) {
    auto r = harness::run_in_child(
        [] {
            pc::Machine& m = test::machine();
            m.record_ports();
            (void)m.lock_linear_region(0x00201000, 0x40);
            (void)m.unlock_linear_region(0x00201000, 0x40);
            (void)m.unlock_linear_region(0x00201000, 0x40);
            (void)m.set_protected_mode_vector(0x1C, pc::FarPtr{0x10, 0x1234});
            (void)m.free_real_mode_callback(pc::RealPtr{0xF100, 0x0000});
            for (const pc::PortAccess& a : m.port_trace().entries())
                std::printf("%d %s\n", int(a.kind), a.what.c_str());
            std::fflush(stdout);
            std::_Exit(0);
        },
        {{"KORVEL_DISPLAY", "headless"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2 dpmi ax=0600 bx:cx=0020:1000 si:di=0000:0040\n"
                     "2 dpmi ax=0601 bx:cx=0020:1000 si:di=0000:0040\n"
                     "2 dpmi ax=0601 bx:cx=0020:1000 si:di=0000:0040 -> carry\n"
                     "2 dpmi ax=0205 bl=1C cx:edx=1234:00000010 -> carry\n"
                     "2 dpmi ax=0304 cx:dx=F100:0000 -> carry\n");
}

} // namespace
