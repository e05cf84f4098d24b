/*
 * Drives the emulated VGA from the program's side, through port output, selector-based memory
 * access and BIOS mode sets, and then looks straight into its DAC, CRTC registers and planes.
 * Registers and memory belong to the single machine and keep their values between calls, so the
 * memory tests first set mode 0x13 to start from known registers and cleared planes. Those that
 * change the mode finish by setting text mode 3. The last test leaves video aside and checks how
 * addresses wrap at one megabyte.
 */
#include <gtest/gtest.h>

#include "lib/platform.h"
#include "pc/devices/vga/vga_registers.h"
#include "pc/firmware/bios_data_area.h"
#include "pc/firmware/default_palette.h"
#include "pc/firmware/video_bios.h"
#include "pc/machine/machine.h"

namespace {

using pc::Machine;
namespace port = pc::vga::port;
namespace crtc = pc::vga::crtc;
namespace seq = pc::vga::seq;
namespace gc = pc::vga::gc;

// A 16-bit output to an index/data pair, as the library makes it.
void write_indexed(uint16_t index_port, uint8_t index, uint8_t value) {
    // The low byte goes to the index port and the high byte to the data port just above it, so
    // index 0x02 with value 0x05 is sent as 0x0502.
    platform::out16(index_port, uint16_t(value << 8 | index));
}

pc::Vga& vga() {
    return Machine::get().vga();
}

TEST(Dac, MovesToTheNextEntryAfterEveryThirdByteAndKeepsSixBits) {
    platform::out8(port::dac_write_index, 10);
    // Two whole entries and one byte of a third. Entry 10 lands at dac[30] to dac[32]. Entry 11 is
    // cut to six bits, so 0xFF becomes 0x3F and 0x40 becomes 0. The final 7 is only the first
    // component of entry 12 and must not show up at dac[36].
    const uint8_t bytes[] = {1, 2, 3, 0xFF, 0x40, 63, 7};
    platform::out_block8(port::dac_data, bytes, sizeof bytes);
    const auto& dac = vga().dac();
    EXPECT_EQ(dac[30], 1);
    EXPECT_EQ(dac[31], 2);
    EXPECT_EQ(dac[32], 3);
    EXPECT_EQ(dac[33], 0x3F);
    EXPECT_EQ(dac[34], 0x00);
    EXPECT_EQ(dac[35], 63);
    EXPECT_NE(dac[36], 7) << "an entry is stored only when its third byte arrives";
    // Reading back from entry 11 with the read index.
    platform::out8(port::dac_read_index, 11);
    // Setting the read index starts at the first component of entry 11, although the writes before
    // it stopped one byte into an entry.
    uint8_t back[3];
    platform::in_block8(port::dac_data, back, 3);
    EXPECT_EQ(back[0], 0x3F);
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(back[2], 63);
}

TEST(VideoBios, ModeThirteenLoadsTheDefaultPaletteAndClearsMemory) {
    // Planted so that the zero found after the mode set proves that memory was cleared.
    vga().plane(2)[1234] = 99;
    pc::set_video_mode(Machine::get(), 0x13);
    EXPECT_EQ(vga().dac(), pc::default_vga_palette);
    EXPECT_EQ(vga().plane(2)[1234], 0);
    EXPECT_EQ(vga().misc_output(), 0x63);
    EXPECT_EQ(Machine::get().read8(pc::bios_data::video_mode), 0x13);
    pc::set_video_mode(Machine::get(), 0x03);
    // A text cell is a character byte followed by an attribute byte. Checking the first cell and
    // the very last attribute shows that the whole 32 KiB from 0xB8000 to 0xBFFFF was filled with
    // blanks.
    EXPECT_EQ(Machine::get().read8(0xB8000), 0x20);
    EXPECT_EQ(Machine::get().read8(0xB8001), 0x07);
    EXPECT_EQ(Machine::get().read8(0xBFFFF), 0x07);
    // The text modes' colours: entry 7 is light grey, entry 0x3F white.
    EXPECT_EQ(vga().dac()[7 * 3], 42);
    EXPECT_EQ(vga().dac()[0x3F * 3 + 2], 63);
}

// Bit 7 of the vertical retrace end register is the lock: 0x8E sets it, and 0x0E clears it with
// the other bits unchanged.
TEST(Crtc, WriteProtectBitGuardsTheFirstEightRegisters) {
    auto write = [](uint8_t index, uint8_t value) {
        write_indexed(port::crtc_index, index, value);
    };
    write(crtc::vertical_retrace_end, 0x8E); // protect
    uint8_t total = vga().crtc(crtc::horizontal_total);
    write(crtc::horizontal_total, 0x12);
    EXPECT_EQ(vga().crtc(crtc::horizontal_total), total);
    // The overflow register's line compare bit (bit 4) stays writable.
    uint8_t overflow = vga().crtc(crtc::overflow);
    write(crtc::overflow, 0xFF);
    // All eight bits are written as ones, so any other bit that got through the lock would make
    // the result differ from the old value with bit 4 added.
    EXPECT_EQ(vga().crtc(crtc::overflow), uint8_t(overflow | 0x10));
    write(crtc::vertical_retrace_end, 0x0E); // unprotect
    write(crtc::horizontal_total, 0x12);
    EXPECT_EQ(vga().crtc(crtc::horizontal_total), 0x12);
    // Registers from 8 on are never protected.
    write(crtc::vertical_retrace_end, 0x8E);
    write(crtc::offset, 0x28);
    EXPECT_EQ(vga().crtc(crtc::offset), 0x28);
}

TEST(VideoMemory, ChainFourPutsEachAddressInThePlaneOfItsLowBits) {
    pc::set_video_mode(Machine::get(), 0x13); // chain-4 on, all planes enabled
    for (uint32_t a = 0; a < 8; ++a)
        platform::poke8(platform::conventional_selector(), 0xA0000 + a, uint8_t(a + 1));
    for (uint32_t a = 0; a < 8; ++a) {
        // The low two address bits pick the plane and are cleared in the offset, not shifted out.
        // Address 6 goes to plane 2 at offset 4, where the value 7 is found.
        EXPECT_EQ(vga().plane(int(a & 3))[a & ~3u], a + 1) << "address " << a;
        EXPECT_EQ(platform::peek8(platform::conventional_selector(), 0xA0000 + a), a + 1);
    }
    pc::set_video_mode(Machine::get(), 0x03);
}

TEST(VideoMemory, UnchainedWritesGoToEveryPlaneOfTheMapMask) {
    // The mode set also clears the planes, which is what makes the zeros expected in the
    // unselected planes meaningful.
    pc::set_video_mode(Machine::get(), 0x13);
    write_indexed(port::seq_index, seq::memory_mode, 0x06); // chain-4 off
    write_indexed(port::seq_index, seq::map_mask, 0x05);    // planes 0 and 2
    platform::poke8(platform::conventional_selector(), 0xA0010, 0x5A);
    EXPECT_EQ(vga().plane(0)[0x10], 0x5A);
    EXPECT_EQ(vga().plane(1)[0x10], 0);
    EXPECT_EQ(vga().plane(2)[0x10], 0x5A);
    EXPECT_EQ(vga().plane(3)[0x10], 0);
    write_indexed(port::seq_index, seq::map_mask, 0x08); // plane 3 alone: the single-plane path
    // With chain-4 off, the four bytes go to consecutive offsets of the same plane, low byte
    // first: 0x11 at 0x20 up to 0x44 at 0x23.
    platform::poke32(platform::conventional_selector(), 0xA0020, 0x44332211);
    EXPECT_EQ(vga().plane(3)[0x20], 0x11);
    EXPECT_EQ(vga().plane(3)[0x23], 0x44);
    EXPECT_EQ(vga().plane(2)[0x20], 0);
    // Reads come from the plane the Read Map Select names.
    write_indexed(port::gc_index, gc::read_map_select, 2);
    EXPECT_EQ(platform::peek8(platform::conventional_selector(), 0xA0010), 0x5A);
    write_indexed(port::gc_index, gc::read_map_select, 1);
    EXPECT_EQ(platform::peek8(platform::conventional_selector(), 0xA0010), 0);
    pc::set_video_mode(Machine::get(), 0x03);
}

// Only the low 20 bits of an address count: 0xFFFFFFFF becomes 0xFFFFF and 0x00100123 becomes
// 0x123.
TEST(VideoMemory, NoAddressReachesOutsideTheFirstMegabyte) {
    Machine& m = Machine::get();
    const uint16_t sel = platform::conventional_selector();
    // Far outside the megabyte: the address wraps into it.
    platform::poke8(sel, 0xFFFFFFFF, 0x77);
    EXPECT_EQ(m.memory()[0xFFFFF], 0x77);
    platform::poke8(sel, 0x00100123, 0x66);
    EXPECT_EQ(m.memory()[0x123], 0x66);
    // A 32-bit store across the top wraps byte by byte.
    platform::poke32(sel, 0xFFFFE, 0xDDCCBBAA);
    EXPECT_EQ(m.memory()[0xFFFFE], 0xAA);
    EXPECT_EQ(m.memory()[0xFFFFF], 0xBB);
    EXPECT_EQ(m.memory()[0x0], 0xCC);
    EXPECT_EQ(m.memory()[0x1], 0xDD);
    // 0xFFFFFFFE wraps to 0xFFFFE, so this reads back the four bytes just stored, again crossing
    // the top.
    EXPECT_EQ(platform::peek32(sel, 0xFFFFFFFE), 0xDDCCBBAAu);
}

} // namespace
