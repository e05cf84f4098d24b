/*
 * Checks the beam's timing against the CRTC and clock registers, then the vertical retrace bit
 * that a program polls in input status 1 against that timing. The retrace tests move machine time
 * by polling, through wait_for_retrace or a loop of their own, and compare the machine's clock or
 * frame number with figures worked out from dots and lines. They share the machine behind
 * Machine::get(), so a test that sets a graphics mode goes back to mode 3 at its end. The frame
 * numbering test needs a machine on which no graphics mode has been set yet.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "pc/machine/machine.h"
#include "platform/vga.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"

namespace {

using pc::Machine;
using pc::Picoseconds;

using test::wait_for_retrace;

using test::set_bios_mode;

TEST(CrtcTiming, ModeThirteenIsASeventyHertzMode) {
    set_bios_mode(0x13);
    const pc::CrtcTiming& t = Machine::get().beam().timing();
    EXPECT_EQ(t.dot_clock_hz, 25'175'000u);
    EXPECT_EQ(t.dots_per_line, 800u);
    EXPECT_EQ(t.total_lines, 449u);
    EXPECT_EQ(t.display_lines, 400u);
    EXPECT_EQ(t.retrace_start, 412u);
    EXPECT_EQ(t.retrace_end, 414u);
    EXPECT_NEAR(t.refresh_hz(), 70.09, 0.005);
    set_bios_mode(0x03);
}

TEST(CrtcTiming, TextModeRunsOnTheNineDotClock) {
    const pc::CrtcTiming& t = Machine::get().beam().timing(); // DOS left mode 3
    EXPECT_EQ(t.dot_clock_hz, 28'322'000u);
    EXPECT_EQ(t.dots_per_line, 900u);
    EXPECT_NEAR(t.refresh_hz(), 70.08, 0.01);
}

TEST(CrtcTiming, FollowsTheRegistersNotAModeNumber) {
    // A 527-line frame programmed by hand, as a tweaked mode does.
    set_bios_mode(0x13);
    pc::Vga& vga = Machine::get().vga();
    vga.set_misc_output(0xE3);
    vga.set_crtc(pc::vga::crtc::vertical_total, 0x0D);
    vga.set_crtc(pc::vga::crtc::overflow, 0x3E);
    vga.set_crtc(pc::vga::crtc::vertical_retrace_start, 0xEA);
    vga.set_crtc(pc::vga::crtc::vertical_retrace_end, 0xAC);
    vga.set_crtc(pc::vga::crtc::vertical_display_end, 0xDF);
    const pc::CrtcTiming& t = Machine::get().beam().timing();
    EXPECT_EQ(t.total_lines, 527u);
    EXPECT_EQ(t.display_lines, 480u);
    EXPECT_EQ(t.retrace_start, 490u);
    EXPECT_EQ(t.retrace_end, 492u);
    // The horizontal registers are still those of mode 13h, so a frame is 800 * 527 = 421600 dots,
    // and 25175000 / 421600 = 59.71.
    EXPECT_NEAR(t.refresh_hz(), 59.71, 0.005);
    // The 28 MHz clock and the halving bit of the clocking mode register.
    vga.set_misc_output(0xE7);
    EXPECT_EQ(Machine::get().beam().timing().dot_clock_hz, 28'322'000u);
    vga.set_sequencer(pc::vga::seq::clocking_mode, 0x09);
    EXPECT_EQ(Machine::get().beam().timing().dot_clock_hz, 14'161'000u);
    set_bios_mode(0x03);
}

TEST(RetraceBit, AWaitLoopAdvancesExactlyOneFramePerRetrace) {
    set_bios_mode(0x13);
    Machine& m = Machine::get();
    const double period = 449.0 * 800 * 1e12 / 25.175e6; // exact, in picoseconds
    // Lines the start up with a retrace, so that each later wait spans one whole frame of about
    // 14.268 ms.
    wait_for_retrace();
    uint32_t first = m.frame_number();
    Picoseconds start = m.clock().now();
    for (int i = 1; i <= 100; ++i) {
        wait_for_retrace();
        // A wait that returned within the same retrace would repeat a number, and one that missed
        // a retrace would skip one.
        ASSERT_EQ(m.frame_number(), first + uint32_t(i));
        Picoseconds elapsed = m.clock().now() - start;
        // Edges are rounded up to the picosecond, never accumulated.
        ASSERT_NEAR(double(elapsed), i * period, 1.0) << "after " << i << " frames";
    }
    set_bios_mode(0x03);
}

TEST(RetraceBit, IsSetForTheRetraceLinesOnly) {
    set_bios_mode(0x13);
    Machine& m = Machine::get();
    wait_for_retrace();
    Picoseconds rise = m.clock().now();
    // The body is empty, so the reads of the port alone must carry the clock to the end of the
    // retrace.
    while (m.in8(test::port::input_status_1) & test::vertical_retrace_bit) {
    }
    Picoseconds fall = m.clock().now();
    // Two lines of 800 dots at 25.175 MHz.
    EXPECT_NEAR(double(fall - rise), 2 * 800 * 1e12 / 25.175e6, 2.0);
    set_bios_mode(0x03);
}

TEST(RetraceBit, FramesAreCountedFromTheFirstGraphicsMode) {
    Machine& m = Machine::get();
    for (int i = 0; i < 5; ++i) wait_for_retrace();
    EXPECT_EQ(m.frame_number(), 0u) << "text mode before any graphics mode";
    set_bios_mode(0x13);
    wait_for_retrace();
    EXPECT_EQ(m.frame_number(), 1u);
    set_bios_mode(0x03);
    wait_for_retrace();
    EXPECT_EQ(m.frame_number(), 2u) << "numbering goes on after text mode";
}

TEST(RetraceBit, VirtualTimeDoesNotSleep) {
    // Set ahead of the first call here that reaches the machine, so that the choice of time is in
    // place before the clock is used.
    setenv("KORVEL_TIME", "virtual", 1);
    set_bios_mode(0x13);
    auto wall = std::chrono::steady_clock::now();
    for (int i = 0; i < 600; ++i) wait_for_retrace(); // ten seconds of machine time
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    // 600 frames of 14.268 ms are 8.56 s. The first wait may start inside a frame, but the 599
    // whole frames after it still make 8.54 s.
    EXPECT_GT(Machine::get().clock().now(), Picoseconds(8'500'000'000'000));
    EXPECT_LT(seconds, 5.0) << "the waits slept";
    set_bios_mode(0x03);
}

TEST(RetraceBit, RealTimeNeverRunsAheadOfTheHost) {
    setenv("KORVEL_TIME", "real", 1);
    set_bios_mode(0x13);
    Machine& m = Machine::get();
    for (int i = 0; i < 20; ++i) {
        wait_for_retrace();
        // The wait slept until the host reached the retrace (or was already late).
        ASSERT_GE(std::chrono::steady_clock::now(), m.clock().host_time(m.clock().now()));
    }
    // So the host waited through at least nineteen whole frames of 14.27 ms.
    EXPECT_GE(m.clock().now(), 19 * m.beam().timing().frame_period());
    // Nineteen frames of 14.268 ms are 271.09 ms, rounded down here to whole milliseconds; the
    // twentieth wait is left out because the first may have begun in mid-frame.
    EXPECT_GE(std::chrono::steady_clock::now(),
              m.clock().host_time(0) + std::chrono::milliseconds(271));
    set_bios_mode(0x03);
}

} // namespace
