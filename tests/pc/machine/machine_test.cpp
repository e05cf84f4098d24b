#include <gtest/gtest.h>

#include "pc/firmware/dpmi_host.h"
#include "pc/machine/machine.h"
#include "tests/support/child_process.h"
#include "tests/support/dpmi.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"

namespace {

using pc::FarPtr;
using pc::Machine;
using test::real_mode_call;

TEST(Dos, TimeOfDayStartsAtTheClockSettingAndAdvancesWithTheMachine) {
    setenv("KORVEL_CLOCK", "13:45:07.25", 1);
    auto r = real_mode_call(0x21, 0x2C00);
    EXPECT_EQ(r.cx(), 13 << 8 | 45);
    EXPECT_EQ(r.dx(), 7 << 8 | 25);
    Machine::get().run_until(Machine::get().clock().now() + 52'750'000'000'000); // 52.75 s
    r = real_mode_call(0x21, 0x2C00);
    EXPECT_EQ(r.cx(), 13 << 8 | 46);
    EXPECT_EQ(r.dx(), 0 << 8 | 0);
}

TEST(Dos, TimeOfDayWrapsAtMidnight) {
    setenv("KORVEL_CLOCK", "23:59:59.99", 1);
    Machine::get().run_until(20'000'000'000); // two hundredths
    auto r = real_mode_call(0x21, 0x2C00);
    EXPECT_EQ(r.cx(), 0);
    EXPECT_EQ(r.dx(), 1);
}

TEST(EquipmentList, BitOneReportsTheCoprocessorSetting) {
    for (const char* fpu : {"0", "1"}) {
        auto result = test::run_in_child([] { std::printf("%04X", real_mode_call(0x11, 0).ax()); },
                                         {{"KORVEL_FPU", fpu}});
        uint16_t word = uint16_t(std::stoul(result.out, nullptr, 16));
        EXPECT_EQ((word & 2) != 0, fpu[0] == '1') << result.out;
        EXPECT_EQ(word & ~2u, 0x0021u) << "the other bits do not depend on it";
    }
}

void counting_routine() {
    Machine::get().journal().add("routine ran");
}

TEST(Dpmi, VectorsNameRoutinesAndComeBackToTheirOwner) {
    FarPtr owner = test::get_protected_vector(9);
    EXPECT_EQ(owner.selector, pc::selectors::host_code);
    FarPtr mine = test::program_code(counting_routine);
    ASSERT_TRUE(test::set_protected_vector(9, mine));
    EXPECT_EQ(test::get_protected_vector(9), mine);
    // A key byte is delivered through the vector at the next bus access.
    Machine::get().keyboard_controller().feed(0x1E);
    Machine::get().in8(test::port::system_control);
    EXPECT_EQ(Machine::get().journal().entries().back(), "routine ran");
    // The routine never acknowledged: IRQ 1 stays in service and no second byte comes.
    Machine::get().keyboard_controller().feed(0x9E);
    Machine::get().in8(test::port::system_control);
    EXPECT_EQ(Machine::get().keyboard_controller().pending(), 1u);
    Machine::get().out8(test::port::pic_command, test::end_of_interrupt);
    Machine::get().in8(test::port::system_control);
    EXPECT_EQ(Machine::get().keyboard_controller().pending(), 0u);
    test::set_protected_vector(9, owner);
    EXPECT_TRUE(Machine::get().audit().empty());
}

TEST(Dpmi, LocksCanBeRefusedForTests) {
    EXPECT_TRUE(test::lock_linear_region(0x1000, 16));
    EXPECT_TRUE(Machine::get().dpmi().is_locked(0x1000, 16));
    EXPECT_TRUE(test::unlock_linear_region(0x1000, 16));
    EXPECT_FALSE(Machine::get().dpmi().is_locked(0x1000, 16));
    Machine::get().dpmi().fail_locks = true;
    EXPECT_FALSE(test::lock_linear_region(0x1000, 16));
}

pc::RealModeRegs seen;
void callback(pc::RealModeRegs* r) {
    seen = *r;
}

TEST(Dpmi, ACallbackHandsTheCallersRegistersToItsRoutine) {
    static pc::RealModeRegs regs;
    std::optional<pc::RealPtr> allocated = test::allocate_real_mode_callback(callback, &regs);
    ASSERT_TRUE(allocated);
    pc::RealPtr at = *allocated;
    pc::RealModeRegs from_driver{};
    from_driver.eax = 0x000B;
    from_driver.ecx = 100;
    Machine::get().far_call(at, from_driver);
    EXPECT_EQ(seen.eax, 0x000Bu);
    EXPECT_EQ(seen.ecx, 100u);
    EXPECT_EQ(Machine::get().audit(), std::vector<std::string>{"1 real-mode callback not freed"});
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

TEST(Audit, WhatIsLeftBehindTurnsSuccessIntoStatusThree) {
    auto r = test::run_in_child([] {
        test::set_bios_mode(0x13);
        test::set_protected_vector(9, test::program_code(counting_routine));
    });
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("korvel machine: vector 9 is"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("korvel machine: the screen was left in video mode 13"), std::string::npos)
        << r.err;
}

TEST(Audit, AFailureStatusIsKept) {
    auto r = test::run_in_child([] {
        test::set_bios_mode(0x13);
        std::exit(1);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("video mode 13"), std::string::npos);
}

} // namespace
