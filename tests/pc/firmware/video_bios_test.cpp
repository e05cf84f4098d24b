// The video BIOS's mode set as an adapter's BIOS does it: every register of
// the three modes a program asks for, as the standard parameter table has
// them, and mode 0x13's default palette, entry for entry, from the rule the
// standard palette is made by. Both written out here from the adapter's
// documentation, not read from the machine's own tables.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/machine/machine.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"

namespace {

struct ModeRegisters {
    uint8_t mode;
    uint8_t misc;
    std::vector<uint8_t> seq, crtc, gc, attr;
};

void PrintTo(const ModeRegisters& m, std::ostream* os) {
    *os << "mode " << int(m.mode);
}

const std::vector<uint8_t> text_attributes = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14,
                                              0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
                                              0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};

const ModeRegisters modes[] = {
    {0x13,
     0x63,
     {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
      0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}},
    {0x03,
     0x67,
     {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     text_attributes},
    {0x01,
     0x67,
     {0x03, 0x08, 0x03, 0x00, 0x02},
     {0x2D, 0x27, 0x28, 0x90, 0x2B, 0xA0, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x14, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     text_attributes},
};

std::vector<std::string> differences(const char* file, const std::vector<uint8_t>& want,
                                     uint8_t (pc::Vga::*read)(uint8_t) const) {
    std::vector<std::string> out;
    const pc::Vga& vga = test::vga();
    for (size_t i = 0; i < want.size(); ++i) {
        uint8_t got = (vga.*read)(uint8_t(i));
        if (got != want[i])
            out.push_back(pc::format("%s %02X: %02X, not %02X", file, unsigned(i), got, want[i]));
    }
    return out;
}

class ModeSet : public testing::TestWithParam<ModeRegisters> {};

TEST_P(ModeSet, ProgramsEveryRegisterAsTheParameterTableHasIt) {
    const ModeRegisters& m = GetParam();
    // From another mode, so that every register is written by this one.
    test::set_bios_mode(m.mode == 0x13 ? 0x01 : 0x13);
    test::set_bios_mode(m.mode);
    std::vector<std::string> wrong;
    if (test::vga().misc_output() != m.misc)
        wrong.push_back(pc::format("misc %02X, not %02X", test::vga().misc_output(), m.misc));
    for (auto& d : {differences("sequencer", m.seq, &pc::Vga::sequencer),
                    differences("crtc", m.crtc, &pc::Vga::crtc),
                    differences("graphics", m.gc, &pc::Vga::graphics),
                    differences("attribute", m.attr, &pc::Vga::attribute)})
        wrong.insert(wrong.end(), d.begin(), d.end());
    EXPECT_EQ(wrong, std::vector<std::string>{});
    EXPECT_EQ(test::machine().read8(0x449), m.mode) << "the mode in the BIOS data area";
    test::set_bios_mode(0x03);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeSet, testing::ValuesIn(modes),
                         [](const auto& info) { return pc::format("Mode%02X", info.param.mode); });

// The standard palette: the sixteen text colours, sixteen greys, nine
// cycles of 24 hues (three intensities, each at three saturations: five
// levels from low to high, the hue walking from blue through magenta, red,
// yellow and green back towards blue), and eight blacks.
std::vector<uint8_t> standard_palette() {
    std::vector<uint8_t> p;
    auto add = [&](int r, int g, int b) {
        p.push_back(uint8_t(r));
        p.push_back(uint8_t(g));
        p.push_back(uint8_t(b));
    };
    const int text[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                             {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                             {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                             {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (auto& c : text) add(c[0], c[1], c[2]);
    for (int grey : {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63})
        add(grey, grey, grey);
    const int levels[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                              {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                              {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    // Each hue of a cycle as the levels of its red, green and blue.
    const int hues[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                             {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                             {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                             {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    for (auto& l : levels)
        for (auto& h : hues) add(l[h[0]], l[h[1]], l[h[2]]);
    for (int i = 0; i < 8; ++i) add(0, 0, 0);
    return p;
}

TEST(DefaultPalette, ModeThirteenLoadsTheStandardPaletteEntryForEntry) {
    const std::vector<uint8_t> want = standard_palette();
    ASSERT_EQ(want.size(), 768u);
    test::set_bios_mode(0x13);
    const auto& dac = test::vga().dac();
    std::vector<std::string> wrong;
    for (size_t i = 0; i < 768; i += 3)
        if (dac[i] != want[i] || dac[i + 1] != want[i + 1] || dac[i + 2] != want[i + 2])
            wrong.push_back(pc::format("entry %zu: %d %d %d, not %d %d %d", i / 3, dac[i],
                                       dac[i + 1], dac[i + 2], want[i], want[i + 1], want[i + 2]));
    EXPECT_EQ(wrong, std::vector<std::string>{});
    // And read back through the DAC's ports as a program reads it.
    test::machine().out8(test::port::dac_read_index, 0);
    for (size_t i = 0; i < 768; ++i)
        ASSERT_EQ(test::machine().in8(test::port::dac_data), want[i]) << "byte " << i;
    test::set_bios_mode(0x03);
}

// The text modes load the 64 colours the EGA's attribute values select (bits
// 0 to 2 add two thirds of blue, green and red, bits 3 to 5 one third) and
// leave the DAC's other entries as they were.
TEST(DefaultPalette, TheTextModesLoadTheSixtyFourEgaColoursAndNothingElse) {
    for (uint8_t mode : {uint8_t(0x03), uint8_t(0x01)}) {
        test::set_bios_mode(0x13);
        const auto before = test::vga().dac();
        test::set_bios_mode(mode);
        const auto& dac = test::vga().dac();
        for (int i = 0; i < 256; ++i) {
            int want[3];
            if (i < 64) {
                want[0] = 42 * ((i >> 2) & 1) + 21 * ((i >> 5) & 1);
                want[1] = 42 * ((i >> 1) & 1) + 21 * ((i >> 4) & 1);
                want[2] = 42 * (i & 1) + 21 * ((i >> 3) & 1);
            } else {
                for (int k = 0; k < 3; ++k) want[k] = before[size_t(i) * 3 + size_t(k)];
            }
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(dac[size_t(i) * 3 + size_t(k)], want[k])
                    << "mode " << int(mode) << ", entry " << i << ", component " << k;
        }
    }
    test::set_bios_mode(0x03);
}

} // namespace
