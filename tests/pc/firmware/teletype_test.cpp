/*
 * Checks the BIOS-style teletype output and the reading of the text screen by what they leave in
 * the machine: character and attribute bytes at 0xB8000, and the cursor in the BIOS data area.
 * Text goes in through teletype_write, and two small helpers read a row and the cursor back. The
 * later tests change attribute bytes, attribute registers or DAC entries directly and check how
 * read_text_screen decodes them. A mode set serves as the way to a blank screen with the cursor
 * home.
 */
#include <gtest/gtest.h>

#include <string>

#include "pc/firmware/teletype.h"
#include "pc/firmware/text_screen.h"
#include "pc/firmware/video_bios.h"
#include "pc/machine/machine.h"
#include "platform/bios_data_area.h"
#include "platform/vga.h"

namespace {

using pc::Machine;

// Row `row` of the text screen as text, trailing blanks dropped.
std::string row_text(int row, int columns = 80) {
    // A cell is two bytes, character first. `columns` must match the mode, as it sets where a row
    // starts: row 1 is at byte 160 with 80 columns, at 80 with 40. On a blank row the search gives
    // npos, and npos + 1 wraps to 0, which makes an empty string.
    std::string s;
    for (int c = 0; c < columns; ++c)
        s += char(Machine::get().read8(0xB8000 + (row * columns + c) * 2));
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Page 0's cursor as column, then row, the reverse of row_text's order of thinking in rows first.
std::pair<int, int> cursor() {
    return {Machine::get().read8(pc::bios_data::cursor_column(0)),
            Machine::get().read8(pc::bios_data::cursor_row(0))};
}

TEST(Teletype, WritesAtTheCursorAndMovesIt) {
    Machine& m = Machine::get();
    pc::teletype_write(m, "Hello");
    EXPECT_EQ(row_text(0), "Hello");
    EXPECT_EQ(cursor(), std::make_pair(5, 0));
    pc::teletype_write(m, ", world");
    EXPECT_EQ(row_text(0), "Hello, world");
    // The cells keep their attribute.
    EXPECT_EQ(m.read8(0xB8001), 0x07);
}

TEST(Teletype, ControlCharacters) {
    struct Case {
        const char* text;
        std::string row0, row1;
        std::pair<int, int> cursor;
    };
    // Tabs go to the next multiple of 8: a at 0, b at 8, c at 16, cursor at 17. In the back space
    // case the cursor goes from 3 to 1, Z replaces b, and it ends at 2 with c untouched.
    const Case cases[] = {
        {"\nfatal\n", "", "fatal", {0, 2}}, // a line ends at column 0 of the next
        {"abc\rX", "Xbc", "", {1, 0}},      // carriage return
        {"abc\b\bZ", "aZc", "", {2, 0}},    // back space moves without erasing
        {"\b\bok", "ok", "", {2, 0}},       // ... and stops at the first column
        {"a\tb\tc", "a       b       c", "", {17, 0}},
        {"beep\a!", "beep!", "", {5, 0}},
        {"\x01\xDB", "\x01\xDB", "", {2, 0}}, // other bytes are glyphs
    };
    for (const Case& c : cases) {
        // Clears the screen and homes the cursor, so no case sees the text of the one before.
        pc::set_video_mode(Machine::get(), 0x03);
        pc::teletype_write(Machine::get(), c.text);
        EXPECT_EQ(row_text(0), c.row0) << c.text;
        EXPECT_EQ(row_text(1), c.row1) << c.text;
        EXPECT_EQ(cursor(), c.cursor) << c.text;
    }
}

TEST(Teletype, LongLinesWrapAndTheLastLineScrollsTheScreenUp) {
    Machine& m = Machine::get();
    pc::teletype_write(m, std::string(85, 'x'));
    EXPECT_EQ(row_text(0), std::string(80, 'x'));
    EXPECT_EQ(row_text(1), "xxxxx");

    pc::set_video_mode(m, 0x03);
    for (int i = 0; i < 25; ++i) pc::teletype_write(m, "line " + std::to_string(i) + "\n");
    // 25 lines ended: the first scrolled off and the cursor waits on a blank last row.
    EXPECT_EQ(row_text(0), "line 1");
    EXPECT_EQ(row_text(23), "line 24");
    EXPECT_EQ(row_text(24), "");
    EXPECT_EQ(m.read8(0xB8000 + (24 * 80) * 2 + 1), 0x07);
    EXPECT_EQ(cursor(), std::make_pair(0, 24));
}

TEST(Teletype, FollowsTheColumnsOfTheMode) {
    Machine& m = Machine::get();
    pc::set_video_mode(m, 0x01); // 40 x 25
    pc::teletype_write(m, std::string(42, 'y'));
    EXPECT_EQ(row_text(0, 40), std::string(40, 'y'));
    EXPECT_EQ(row_text(1, 40), "yy");
}

TEST(Teletype, WritesNothingInAGraphicsMode) {
    Machine& m = Machine::get();
    pc::set_video_mode(m, 0x13);
    pc::teletype_write(m, "hidden");
    EXPECT_EQ(row_text(0), "");
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    m.audit_at_exit = false;
}

TEST(VideoBios, AModeSetPutsTheCursorHome) {
    Machine& m = Machine::get();
    pc::teletype_write(m, "\n\nabc");
    // The cursor has to be away from home first, or the check after the mode set would prove
    // nothing.
    ASSERT_EQ(cursor(), std::make_pair(3, 2));
    pc::set_video_mode(m, 0x03);
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    EXPECT_EQ(row_text(2), "");
}

TEST(TextScreen, CellsAndTheColoursOfTheTextMode) {
    Machine& m = Machine::get();
    pc::teletype_write(m, "\nAB");
    // Row 1 starts at byte 160 and attributes are the odd bytes. The low four bits are the
    // foreground, bits 4 to 6 the background and the top bit blinking: 0xCF is 15 on 4, blinking.
    m.write8(0xB8000 + 160 + 1, 0x1E); // A: yellow on blue
    m.write8(0xB8000 + 160 + 3, 0xCF); // B: bright white on red, blinking
    pc::TextScreen s = pc::read_text_screen(m, m.vga());
    ASSERT_EQ(s.columns, 80u);
    ASSERT_EQ(s.rows, 25u);
    ASSERT_EQ(s.cells.size(), 80u * 25u);
    EXPECT_EQ(s.cells[80], (pc::TextCell{'A', 0x0E, 0x01, false}));
    EXPECT_EQ(s.cells[81], (pc::TextCell{'B', 0x0F, 0x04, true}));
    EXPECT_EQ(s.cells[0], (pc::TextCell{' ', 0x07, 0x00, false}));
    EXPECT_EQ(s.cursor_column, 2u);
    EXPECT_EQ(s.cursor_row, 1u);
    // The sixteen colours of the time, brown among them.
    const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int c = 0; c < 16; ++c) EXPECT_EQ(s.colours[c], expected[c]) << "colour " << c;
}

TEST(TextScreen, WithoutBlinkingTheTopBitBrightensTheBackground) {
    Machine& m = Machine::get();
    m.write8(0xB8001, 0xCF);
    namespace attr = pc::vga::attr;
    // Clears the blinking bit alone and keeps the register's others. The attribute's top bit then
    // counts as background, so 0xCF reads as 15 on 12 instead of 15 on 4.
    m.vga().set_attribute(attr::mode_control,
                          uint8_t(m.vga().attribute(attr::mode_control) & ~attr::blinking));
    pc::TextScreen s = pc::read_text_screen(m, m.vga());
    EXPECT_EQ(s.cells[0], (pc::TextCell{' ', 0x0F, 0x0C, false}));
}

TEST(TextScreen, ColoursComeThroughThePaletteRegistersAndTheDac) {
    Machine& m = Machine::get();
    m.vga().set_attribute(1, 0x3F);         // palette register 1 selects DAC entry 63...
    m.vga().set_dac_entry(0x3F, 63, 32, 0); // ...made orange
    // DAC levels run from 0 to 63 and are scaled to 255 with rounding: 63 gives 0xFF, 32 gives
    // 129.5 and so 0x82, 0 stays 0.
    EXPECT_EQ(pc::read_text_screen(m, m.vga()).colours[1], 0xFF8200u);
}

} // namespace
