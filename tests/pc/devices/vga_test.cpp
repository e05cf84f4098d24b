#include <gtest/gtest.h>

#include "pc/firmware/default_palette.h"
#include "pc/machine/machine.h"
#include "platform/vga.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"

namespace {

using pc::Machine;
using test::set_bios_mode;
using test::vga;
using test::write_indexed;
using test::port::crtc_index;
using test::port::graphics_index;
using test::port::sequencer_index;

constexpr uint32_t window = Machine::vga_window;

TEST(Dac, MovesToTheNextEntryAfterEveryThirdByteAndKeepsSixBits) {
    Machine& m = Machine::get();
    m.out8(test::port::dac_write_index, 10);
    for (uint8_t b : {1, 2, 3, 0xFF, 0x40, 63, 7}) m.out8(test::port::dac_data, b);
    const auto& dac = vga().dac();
    EXPECT_EQ(dac[30], 1);
    EXPECT_EQ(dac[31], 2);
    EXPECT_EQ(dac[32], 3);
    EXPECT_EQ(dac[33], 0x3F);
    EXPECT_EQ(dac[34], 0x00);
    EXPECT_EQ(dac[35], 63);
    EXPECT_NE(dac[36], 7) << "an entry is stored only when its third byte arrives";
    // Reading back from entry 11 with the read index.
    m.out8(test::port::dac_read_index, 11);
    uint8_t back[3];
    for (uint8_t& b : back) b = m.in8(test::port::dac_data);
    EXPECT_EQ(back[0], 0x3F);
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(back[2], 63);
}

TEST(VideoBios, ModeThirteenLoadsTheDefaultPaletteAndClearsMemory) {
    vga().plane(2)[1234] = 99;
    set_bios_mode(0x13);
    EXPECT_EQ(vga().dac(), pc::default_vga_palette);
    EXPECT_EQ(vga().plane(2)[1234], 0);
    EXPECT_EQ(vga().misc_output(), 0x63);
    EXPECT_EQ(Machine::get().read8(0x449), 0x13);
    set_bios_mode(0x03);
    EXPECT_EQ(Machine::get().read8(0xB8000), 0x20);
    EXPECT_EQ(Machine::get().read8(0xB8001), 0x07);
    EXPECT_EQ(Machine::get().read8(0xBFFFF), 0x07);
    // The text modes' colours: entry 7 is light grey, entry 0x3F white.
    EXPECT_EQ(vga().dac()[7 * 3], 42);
    EXPECT_EQ(vga().dac()[0x3F * 3 + 2], 63);
}

TEST(Crtc, WriteProtectBitGuardsTheFirstEightRegisters) {
    auto write = [](uint8_t index, uint8_t value) { write_indexed(crtc_index, index, value); };
    write(pc::vga::crtc::vertical_retrace_end, 0x8E); // protect
    uint8_t total = vga().crtc(pc::vga::crtc::horizontal_total);
    write(pc::vga::crtc::horizontal_total, 0x12);
    EXPECT_EQ(vga().crtc(pc::vga::crtc::horizontal_total), total);
    // The overflow register's line compare bit stays writable.
    uint8_t overflow = vga().crtc(pc::vga::crtc::overflow);
    write(pc::vga::crtc::overflow, 0xFF);
    EXPECT_EQ(vga().crtc(pc::vga::crtc::overflow), uint8_t(overflow | 0x10));
    write(pc::vga::crtc::vertical_retrace_end, 0x0E); // unprotect
    write(pc::vga::crtc::horizontal_total, 0x12);
    EXPECT_EQ(vga().crtc(pc::vga::crtc::horizontal_total), 0x12);
    // Registers from 8 on are never protected.
    write(pc::vga::crtc::vertical_retrace_end, 0x8E);
    write(pc::vga::crtc::offset, 0x28);
    EXPECT_EQ(vga().crtc(pc::vga::crtc::offset), 0x28);
}

TEST(VideoMemory, ChainFourPutsEachAddressInThePlaneOfItsLowBits) {
    set_bios_mode(0x13); // chain-4 on, all planes enabled
    Machine& m = Machine::get();
    for (uint32_t a = 0; a < 8; ++a) m.write8(window + a, uint8_t(a + 1));
    for (uint32_t a = 0; a < 8; ++a) {
        EXPECT_EQ(vga().plane(int(a & 3))[a & ~3u], a + 1) << "address " << a;
        EXPECT_EQ(m.read8(window + a), a + 1);
    }
    set_bios_mode(0x03);
}

TEST(VideoMemory, UnchainedWritesGoToEveryPlaneOfTheMapMask) {
    set_bios_mode(0x13);
    Machine& m = Machine::get();
    write_indexed(sequencer_index, 0x04, 0x06); // memory mode: chain-4 off
    write_indexed(sequencer_index, 0x02, 0x05); // map mask: planes 0 and 2
    m.write8(window + 0x10, 0x5A);
    EXPECT_EQ(vga().plane(0)[0x10], 0x5A);
    EXPECT_EQ(vga().plane(1)[0x10], 0);
    EXPECT_EQ(vga().plane(2)[0x10], 0x5A);
    EXPECT_EQ(vga().plane(3)[0x10], 0);
    write_indexed(sequencer_index, 0x02, 0x08); // plane 3 alone: the single-plane path
    for (uint8_t i = 0; i < 4; ++i) m.write8(window + 0x20 + i, uint8_t(0x11 * (i + 1)));
    EXPECT_EQ(vga().plane(3)[0x20], 0x11);
    EXPECT_EQ(vga().plane(3)[0x23], 0x44);
    EXPECT_EQ(vga().plane(2)[0x20], 0);
    // Reads come from the plane the Read Map Select names.
    write_indexed(graphics_index, 0x04, 0x02); // read map select: plane 2
    EXPECT_EQ(m.read8(window + 0x10), 0x5A);
    write_indexed(graphics_index, 0x04, 0x01);
    EXPECT_EQ(m.read8(window + 0x10), 0);
    set_bios_mode(0x03);
}

TEST(VideoMemory, NoAddressReachesOutsideTheFirstMegabyte) {
    Machine& m = Machine::get();
    // Far outside the megabyte: the address wraps into it.
    m.write8(0xFFFFFFFF, 0x77);
    EXPECT_EQ(m.memory()[0xFFFFF], 0x77);
    m.write8(0x00100123, 0x66);
    EXPECT_EQ(m.memory()[0x123], 0x66);
    // Bytes stored across the top wrap one by one, and read back the same way.
    const uint8_t bytes[] = {0xAA, 0xBB, 0xCC, 0xDD};
    for (uint32_t i = 0; i < 4; ++i) m.write8(0xFFFFE + i, bytes[i]);
    EXPECT_EQ(m.memory()[0xFFFFE], 0xAA);
    EXPECT_EQ(m.memory()[0xFFFFF], 0xBB);
    EXPECT_EQ(m.memory()[0x0], 0xCC);
    EXPECT_EQ(m.memory()[0x1], 0xDD);
    EXPECT_EQ(m.read8(0xFFFFFFFE), 0xAA);
    EXPECT_EQ(m.read8(0x00100000), 0xCC);
    // A block fill across the top does what its run of byte stores would.
    m.fill8(0xFFFFF, 0x5C, 3);
    EXPECT_EQ(m.memory()[0xFFFFE], 0xAA);
    EXPECT_EQ(m.memory()[0xFFFFF], 0x5C);
    EXPECT_EQ(m.memory()[0x0], 0x5C);
    EXPECT_EQ(m.memory()[0x1], 0x5C);
    EXPECT_EQ(m.memory()[0x2], 0x00);
}

} // namespace
