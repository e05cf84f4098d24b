// What the library's input routines hand on and give back, whole: each mouse
// button on its own and in every combination, through the library's event
// handler and through the driver; every register the driver passes, as the
// program's call structure receives it; and the handler and the vector that
// were there before, given back field for field at exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/bus.h"
#include "pc/machine/machine.h"
#include "platform/bios_services.h"
#include "platform/pic.h"
#include "tests/support/dpmi.h"
#include <korvel/korvel.h>

namespace {

using pc::Machine;

constexpr uint8_t left = pc::MouseDriver::left_button, right = pc::MouseDriver::right_button,
                  middle = pc::MouseDriver::middle_button;

std::string buttons_named(unsigned b) {
    std::string s;
    for (auto [bit, name] : {std::pair{left, "left"}, {right, "right"}, {middle, "middle"}})
        if (b & bit) s += (s.empty() ? "" : "+") + std::string(name);
    return s.empty() ? "none" : s;
}

// The record as a program reads it after an event with these buttons down:
// left_button 1 for the left, right_button 2 for the right.
void expect_buttons(unsigned b, const std::string& how) {
    EXPECT_EQ(int(mouse.left_button), (b & left) ? 1 : 0) << how << ", " << buttons_named(b);
    EXPECT_EQ(int(mouse.right_button), (b & right) ? 2 : 0) << how << ", " << buttons_named(b);
}

TEST(MouseButtons, EachAloneAndTogetherThroughTheLibrarysHandler) {
    ASSERT_EQ(mouse_init(), 1);
    // BX as a driver passes it: bit 0 left, bit 1 right, bit 2 middle; the
    // high byte is not the buttons'.
    for (unsigned bx : {0x0u, 0x1u, 0x2u, 0x3u, 0x4u, 0x5u, 0x6u, 0x7u, 0x100u, 0xFF02u, 0x8001u}) {
        pc::RealModeRegs r{};
        r.eax = 0x0001;
        r.ebx = bx;
        Machine::get().far_call(mouse_callback, r);
        expect_buttons(bx & 0xFF, "BX " + std::to_string(bx));
    }
    shutdown();
}

// The driver's condition bits for a change of buttons (the library asks for
// motion and the left and right buttons).
uint16_t conditions(unsigned before, unsigned after) {
    uint16_t c = 0;
    if ((after & ~before) & left) c |= 0x02;
    if ((before & ~after) & left) c |= 0x04;
    if ((after & ~before) & right) c |= 0x08;
    if ((before & ~after) & right) c |= 0x10;
    return c;
}

TEST(MouseButtons, EveryChangeBetweenEveryCombinationThroughTheDriver) {
    Machine& m = Machine::get();
    ASSERT_EQ(mouse_init(), 1);
    for (unsigned before = 0; before < 8; ++before)
        for (unsigned after = 0; after < 8; ++after) {
            m.mouse().set_buttons(uint8_t(before));
            m.touch();
            mouse.event = 0;
            m.mouse().set_buttons(uint8_t(after));
            m.touch();
            const std::string how = "from " + buttons_named(before) + " to " + buttons_named(after);
            // A change of the middle button alone is nothing the library asked for.
            EXPECT_EQ(mouse.event, conditions(before, after)) << how;
            expect_buttons(after, how);
        }
    shutdown();
}

std::vector<std::string> field_differences(const platform::RealModeRegs& got,
                                           const platform::RealModeRegs& want) {
    std::vector<std::string> out;
    auto compare = [&](const char* field, uint32_t g, uint32_t w) {
        if (g != w) out.push_back(pc::format("%s %X, not %X", field, g, w));
    };
    compare("edi", got.edi, want.edi);
    compare("esi", got.esi, want.esi);
    compare("ebp", got.ebp, want.ebp);
    compare("reserved", got.reserved, want.reserved);
    compare("ebx", got.ebx, want.ebx);
    compare("edx", got.edx, want.edx);
    compare("ecx", got.ecx, want.ecx);
    compare("eax", got.eax, want.eax);
    compare("flags", got.flags, want.flags);
    compare("es", got.es, want.es);
    compare("ds", got.ds, want.ds);
    compare("fs", got.fs, want.fs);
    compare("gs", got.gs, want.gs);
    compare("ip", got.ip, want.ip);
    compare("cs", got.cs, want.cs);
    compare("sp", got.sp, want.sp);
    compare("ss", got.ss, want.ss);
    return out;
}

// An event handler on a real PC reads SI and DI too (the mickeys moved); the
// program's call structure must hold everything the driver passed.
TEST(MouseEventRegisters, TheProgramsCallStructureHoldsEveryRegisterTheDriverPassed) {
    Machine& m = Machine::get();
    ASSERT_EQ(mouse_init(), 1);
    m.mouse().report(24, -16, right); // 3 pixels right, 2 up, the right button down
    m.touch();
    platform::RealModeRegs want{};
    want.eax = 0x0009; // moved, right pressed
    want.ebx = right;  // the buttons down
    want.ecx = 24;     // x, from 0 (the library set the position there)
    want.edx = 0;      // y: 0 is the top of the range
    want.esi = 24;     // the horizontal mickeys counted so far
    want.edi = 0xFFF0; // and the vertical, -16 in 16 bits
    EXPECT_EQ(field_differences(mouse_callback_regs, want), std::vector<std::string>{});
    m.mouse().report(-8, 40, 0);
    m.touch();
    want.eax = 0x0011; // moved, right released
    want.ebx = 0;
    want.ecx = 16;
    want.edx = 40;
    want.esi = 16;
    want.edi = 24;
    EXPECT_EQ(field_differences(mouse_callback_regs, want), std::vector<std::string>{});
    EXPECT_EQ((std::vector<int32_t>{mouse.x, mouse.y, mouse.event, mouse.right_button}),
              (std::vector<int32_t>{2, 5, 0x11, 0}));
    shutdown();
}

// A handler a resident program had registered before this one started. The
// program's reset turns its calls off (its mask 0) and leaves its address,
// which the exchange hands back.
constexpr uint16_t earlier_segment = 0x1234, earlier_offset = 0x5678;

void set_handler(uint16_t segment, uint16_t offset, uint16_t mask) {
    platform::RealModeRegs r{};
    r.eax = 0x000C;
    r.ecx = mask;
    r.edx = offset;
    r.es = segment;
    platform::real_mode_interrupt(pc::service::mouse, r);
}

TEST(MouseExit, GivesTheDriverBackTheHandlerThatWasThereFieldForField) {
    Machine& m = Machine::get();
    set_handler(earlier_segment, earlier_offset, 0x001F);
    ASSERT_EQ(mouse_init(), 1);
    EXPECT_EQ(old_mouse_handler.segment, earlier_segment);
    EXPECT_EQ(old_mouse_handler.offset, earlier_offset);
    EXPECT_EQ(old_mouse_handler.mask, 0) << "as the reset left it";
    m.journal().clear();
    shutdown();
    EXPECT_NE(std::find(m.journal().entries().begin(), m.journal().entries().end(),
                        pc::format("int 33 ax=000C bx=0000 cx=0000 dx=%04X es=%04X", earlier_offset,
                                   earlier_segment)),
              m.journal().entries().end())
        << "the driver is handed the earlier handler";
    EXPECT_EQ(m.mouse().handler().segment, earlier_segment);
    EXPECT_EQ(m.mouse().handler().offset, earlier_offset);
    EXPECT_EQ(m.mouse().handler_mask(), 0);
    // The driver as it was when the machine started, for the audit.
    set_handler(0, 0, 0);
    EXPECT_TRUE(m.audit().empty());
}

// What mouse_remove gives back is old_mouse_handler, whatever it holds (a
// program may put a handler of its own there): all three fields.
TEST(MouseExit, GivesBackWhatTheRecordOfThePreviousHandlerHolds) {
    Machine& m = Machine::get();
    ASSERT_EQ(mouse_init(), 1);
    old_mouse_handler = {0x2345, 0x6789, 0x0015};
    shutdown();
    EXPECT_EQ(m.mouse().handler().segment, 0x2345);
    EXPECT_EQ(m.mouse().handler().offset, 0x6789);
    EXPECT_EQ(m.mouse().handler_mask(), 0x0015);
    set_handler(0, 0, 0);
    EXPECT_TRUE(m.audit().empty());
}

int earlier_key_routine_runs = 0;
void earlier_key_routine() {
    ++earlier_key_routine_runs;
    Machine::get().out8(pc::pic::command_port, pc::pic::end_of_interrupt);
}

TEST(KeyboardExit, GivesVectorNineBackToTheRoutineThatHadItFieldForField) {
    Machine& m = Machine::get();
    const pc::FarPtr bios = test::get_protected_vector(pc::pic::keyboard_vector);
    // A resident routine between the BIOS and this program: its selector and
    // offset both differ from the BIOS handler's.
    const pc::FarPtr earlier = test::program_code(earlier_key_routine);
    ASSERT_NE(earlier.selector, bios.selector);
    ASSERT_NE(earlier.offset, bios.offset);
    ASSERT_TRUE(test::set_protected_vector(pc::pic::keyboard_vector, earlier));
    keyboard_init();
    EXPECT_EQ(old_keyboard_vector.selector, earlier.selector);
    EXPECT_EQ(old_keyboard_vector.offset, earlier.offset);
    shutdown();
    const pc::FarPtr after = test::get_protected_vector(pc::pic::keyboard_vector);
    EXPECT_EQ(after.selector, earlier.selector);
    EXPECT_EQ(after.offset, earlier.offset);
    // And it is that routine's again: a key reaches it.
    m.keyboard_controller().feed(0x1E);
    m.touch();
    EXPECT_EQ(earlier_key_routine_runs, 1);
    test::set_protected_vector(pc::pic::keyboard_vector, bios);
    EXPECT_TRUE(m.audit().empty());
}

} // namespace
