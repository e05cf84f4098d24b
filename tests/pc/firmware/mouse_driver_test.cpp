/*
 * Drives the emulated mouse driver both ways: as a program does, through interrupt 0x33 in real
 * mode, and directly through the machine's mouse object, which plays the hand on the mouse. Motion
 * and button changes only queue events; a later bus access, made here with touch(), delivers them
 * to the registered handler, which logs the registers it got. The log and the callback's register
 * structure are shared globals, so registering clears the log. A handler is taken from the driver
 * before its callback is freed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/child_process.h"
#include "pc/machine/machine.h"
#include "platform/bios_services.h"
#include "platform/pic.h"
#include "platform/scan_codes.h"
#include "tests/support/dpmi.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"

namespace {

using pc::Machine;
using pc::MouseDriver;

pc::RealModeRegs int33(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
                       uint16_t es = 0) {
    return test::real_mode_call(pc::service::mouse, test::regs16(ax, bx, cx, dx, es));
}

// What the program's handler was called with since it was registered, in order.
std::vector<pc::RealModeRegs> calls;
// The one register structure given to every callback allocated here. Its contents change from call
// to call, so the handler stores a copy and not the pointer.
pc::RealModeRegs callback_regs;
void handler(pc::RealModeRegs* r) {
    calls.push_back(*r);
}

// Registers `handler` with the driver through a real-mode callback.
pc::RealPtr register_handler(uint16_t mask) {
    // Drops calls logged for an earlier handler, so that a test can count from zero.
    calls.clear();
    std::optional<pc::RealPtr> allocated =
        test::allocate_real_mode_callback(handler, &callback_regs);
    EXPECT_TRUE(allocated);
    // EXPECT does not leave the function, so a failed allocation still gets here; the fallback 0:0
    // avoids reading an empty optional.
    pc::RealPtr at = allocated.value_or(pc::RealPtr{});
    int33(0x000C, 0, mask, at.offset, at.segment);
    return at;
}

// Function 0x0C with a mask of 0 and address 0:0 takes the handler away first; freeing the
// callback before that would leave the driver holding a dead address.
void release(pc::RealPtr at) {
    int33(0x000C);
    test::free_real_mode_callback(at);
}

TEST(MouseDriver, ResetAnswersWhetherADriverIsThere) {
    for (const char* installed : {"0", "1"}) {
        // Each setting runs in its own child process with its own environment, and the answer
        // comes back as printed text: FFFF in AX for a driver present and 2 in BX for its buttons,
        // or zeros for none.
        auto r = harness::run_in_child(
            [] {
                pc::RealModeRegs a = int33(0x0000);
                std::printf("%04X %04X", a.ax(), a.bx());
            },
            {{"KORVEL_MOUSE", installed}});
        EXPECT_EQ(r.out, installed[0] == '1' ? "FFFF 0002" : "0000 0000");
    }
}

// The reset (function 0) turns a registered handler's calls off, its call
// mask 0, and keeps its address: function 0x14 then swaps in a new one and
// hands back that address with the mask of 0.
TEST(MouseDriver, ResetTurnsTheRegisteredHandlersCallsOff) {
    std::optional<pc::RealPtr> allocated =
        test::allocate_real_mode_callback(handler, &callback_regs);
    ASSERT_TRUE(allocated);
    int33(0x0000);
    int33(0x000C, 0, 0x000A, allocated->offset, allocated->segment);
    int33(0x0000);
    test::machine().mouse().report(8, 0, MouseDriver::left_button);
    test::machine().touch();
    EXPECT_TRUE(calls.empty()) << "no calls after the reset";
    // 2000:0010 is just an address to swap in. No event is raised while it is registered, and the
    // next call removes it.
    pc::RealModeRegs previous = int33(0x0014, 0, 0x001F, 0x0010, 0x2000);
    EXPECT_EQ(previous.cx(), 0) << "mask";
    EXPECT_EQ(previous.dx(), allocated->offset) << "offset";
    EXPECT_EQ(previous.es, allocated->segment) << "segment";
    int33(0x000C);
    test::free_real_mode_callback(*allocated);
}

TEST(MouseDriver, PositionStaysWithinTheRanges) {
    int33(0x0000);
    int33(0x0007, 0, 400, 100); // min and max the wrong way round
    int33(0x0008, 0, 0, 50);
    // Y is taken as signed: -16 lies below the range 0 to 50 and becomes 0, where 65520 unsigned
    // would have become 50. X 50 is raised to the minimum, 100.
    int33(0x0004, 0, 50, 0xFFF0); // -16
    pc::RealModeRegs r = int33(0x0003);
    EXPECT_EQ(r.cx(), 100);
    EXPECT_EQ(r.dx(), 0);
    EXPECT_EQ(test::machine().mouse().x_range(), (MouseDriver::Range{100, 400}));
    test::machine().mouse().move(10'000, 10'000);
    r = int33(0x0003);
    EXPECT_EQ(r.cx(), 400);
    EXPECT_EQ(r.dx(), 50);
    int33(0x0007, 0, 0, 200); // narrowing the range moves the pointer in
    EXPECT_EQ(int33(0x0003).cx(), 200);
}

TEST(MouseDriver, SensitivityScalesMotionWithoutLosingSlowMovements) {
    MouseDriver& d = test::machine().mouse();
    int33(0x0004, 0, 1000, 1000);
    // Sensitivity 50 is one unit of position per unit of motion, so 100 doubles and 25 halves: a
    // move of 10, 10 from 1000, 1000 ends at 1020, 1005.
    int33(0x001A, 100, 25, 80);
    d.move(10, 10);
    EXPECT_EQ(d.x(), 1020);
    EXPECT_EQ(d.y(), 1005);
    // The fraction has to carry over between moves. Three halves take y from 1005 to 1006 with a
    // half kept, a fourth makes 1007, and four back make 1005. Truncating each move alone would
    // leave y at 1005 throughout.
    for (int i = 0; i < 3; ++i) d.move(0, 1); // half a unit each
    EXPECT_EQ(d.y(), 1006);
    d.move(0, 1);
    for (int i = 0; i < 4; ++i) d.move(0, -1);
    EXPECT_EQ(d.y(), 1005) << "and back";
    pc::RealModeRegs r = int33(0x001B);
    EXPECT_EQ(r.bx(), 100);
    EXPECT_EQ(r.cx(), 25);
    EXPECT_EQ(r.dx(), 80);
    int33(0x0000);
    EXPECT_EQ(d.horizontal_sensitivity(), MouseDriver::normal_sensitivity) << "reset";
}

TEST(MouseDriver, CallsTheHandlerWithConditionsButtonsAndPosition) {
    MouseDriver& d = test::machine().mouse();
    pc::RealPtr at = register_handler(0x1F);
    int33(0x0004, 0, 100, 200);
    d.report(-4, 3, MouseDriver::left_button | MouseDriver::right_button);
    EXPECT_TRUE(calls.empty()) << "the driver's interrupt comes at a bus access";
    test::machine().touch();
    ASSERT_EQ(calls.size(), 1u);
    // The condition bits are 1 for movement, 2 and 4 for left press and release, 8 and 0x10 for
    // right press and release. One report with motion and both buttons down is a single call with
    // 1 + 2 + 8 = 0x0B.
    EXPECT_EQ(calls[0].ax(), 0x0B);
    EXPECT_EQ(calls[0].bx(), 3);
    EXPECT_EQ(calls[0].cx(), 96);
    EXPECT_EQ(calls[0].dx(), 203);
    EXPECT_EQ(uint16_t(calls[0].esi), 0xFFFC) << "the horizontal mickey count";
    d.set_buttons(MouseDriver::right_button);
    d.set_buttons(0);
    // The two button changes stay separate events, so there is a touch for each.
    test::machine().touch();
    test::machine().touch();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].ax(), 0x04); // left released
    EXPECT_EQ(calls[2].ax(), 0x10); // right released
    EXPECT_EQ(calls[2].bx(), 0);
    release(at);
    EXPECT_TRUE(test::machine().audit().empty());
}

TEST(MouseDriver, CallsOnlyForTheConditionsInTheMask) {
    MouseDriver& d = test::machine().mouse();
    pc::RealPtr at = register_handler(0x02); // left press only
    d.move(5, 5);
    d.report(5, 0, MouseDriver::left_button);
    d.set_buttons(0);
    // One touch for each of the three actions above, so that a call for the plain movement or the
    // release would have had its chance to show up.
    for (int i = 0; i < 3; ++i) test::machine().touch();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ax(), 0x02) << "the movement that came with it is not reported";
    // An event waiting when the handler is taken away is never delivered. (The
    // driver is called directly here: a real-mode call is a bus access, which
    // would deliver the event first.)
    int33(0x000C, 0, 0x1F, at.offset, at.segment);
    d.move(1, 0);
    pc::RealModeRegs none{};
    none.eax = 0x000C;
    d.interrupt(test::machine(), none);
    test::machine().touch();
    EXPECT_EQ(calls.size(), 1u);
    // The handler is already unregistered by the direct call, so only the callback is left to
    // free.
    test::free_real_mode_callback(at);
}

std::vector<std::string> order;
// Sends no end of interrupt itself: the keyboard interrupt stays in service after the return,
// until the test ends it.
void key_routine() {
    order.push_back("key routine starts");
    test::machine().in8(
        test::port::keyboard_data); // a bus access inside the routine delivers nothing
    order.push_back("key routine ends");
}
void ordered_handler(pc::RealModeRegs*) {
    order.push_back("mouse handler");
}
void end_of_interrupt() {
    test::machine().out8(test::port::pic_command, test::end_of_interrupt);
}

TEST(MouseDriver, EventsAreNeverDeliveredInsideAnInterruptRoutine) {
    Machine& m = test::machine();
    pc::FarPtr bios = test::get_protected_vector(pc::pic::keyboard_vector);
    test::set_protected_vector(pc::pic::keyboard_vector, test::program_code(key_routine));
    std::optional<pc::RealPtr> allocated =
        test::allocate_real_mode_callback(ordered_handler, &callback_regs);
    ASSERT_TRUE(allocated);
    pc::RealPtr at = *allocated;
    int33(0x000C, 0, 0x1F, at.offset, at.segment);
    // Key and motion are both pending before the touch, so the order of the log comes from
    // interrupt priority and not from which was raised first.
    m.keyboard_controller().feed(pc::code_of(pc::Key::a));
    m.mouse().move(1, 1);
    m.touch();
    EXPECT_EQ(order, (std::vector<std::string>{"key routine starts", "key routine ends"}))
        << "the keyboard interrupt is still in service and holds the mouse's back";
    end_of_interrupt();
    m.touch();
    EXPECT_EQ(order.back(), "mouse handler");
    EXPECT_EQ(order.size(), 3u);
    release(at);
    test::set_protected_vector(pc::pic::keyboard_vector, bios);
}

TEST(MouseDriver, ScriptedMotionIsInScreenPixels) {
    // Frame 2, motion 5 across and 3 up, button mask 1 (left).
    setenv("KORVEL_INPUT", "2:mouse 5 -3 1", 1);
    Machine& m = test::machine();
    pc::RealPtr at = register_handler(0x1F);
    int33(0x0004, 0, 800, 800);
    test::set_bios_mode(0x13);
    // The event is taken at the start of frame 2.
    m.run_until(m.clock().now() + 3 * m.beam().timing().frame_period());
    ASSERT_GE(m.frame_number(), 2u);
    m.touch();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ax(), 0x03);
    EXPECT_EQ(calls[0].bx(), 1);
    // A scripted pixel is 8 units of position here: 800 + 40 = 840 across and 800 - 24 = 776 down.
    // The conditions are movement and left press, 1 + 2 = 3.
    EXPECT_EQ(calls[0].cx(), 800 + 5 * 8);
    EXPECT_EQ(calls[0].dx(), 800 - 3 * 8);
    release(at);
    test::set_bios_mode(0x03);
}

} // namespace
