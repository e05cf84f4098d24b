/*
 * Writes program output straight into colour text memory, taking the screen size and cursor from
 * the BIOS data area. The cursor is held in local variables while the bytes are handled one by
 * one, and a line feed on the last row scrolls instead of moving down. The final position is
 * stored back, so the next call carries on from there.
 */
#include "pc/firmware/teletype.h"

#include <algorithm>
#include <cstdint>

#include "pc/firmware/board.h"
#include "pc/firmware/video_bios.h"
#include "platform/bios_data_area.h"
#include "platform/vga.h"

namespace pc {

namespace {

constexpr uint32_t text_memory = vga::window::colour_text;
constexpr uint32_t cursor_column = bios_data::cursor_column(0),
                   cursor_row = bios_data::cursor_row(0);
constexpr uint8_t blank_attribute = vga::text::normal_attribute;

struct Screen {
    Board& m;
    uint32_t columns, rows;

    // A cell is a character byte followed by its attribute byte: column 5 of row 2 at 80 columns
    // lies 330 bytes in.
    uint32_t cell(uint32_t column, uint32_t row) const {
        return text_memory + (row * columns + column) * 2;
    }
    void scroll_up() {
        // Rows are copied from the top down, so each is read before it is overwritten.
        for (uint32_t row = 1; row < rows; ++row)
            for (uint32_t column = 0; column < columns; ++column) {
                m.write8(cell(column, row - 1), m.read8(cell(column, row)));
                m.write8(cell(column, row - 1) + 1, m.read8(cell(column, row) + 1));
            }
        for (uint32_t column = 0; column < columns; ++column) {
            m.write8(cell(column, rows - 1), ' ');
            m.write8(cell(column, rows - 1) + 1, blank_attribute);
        }
    }
};

} // namespace

void teletype_write(Board& m, std::string_view text) {
    if (!is_text_mode(m.read8(bios_data::video_mode))) return;
    // The BIOS's own idea of the screen; a damaged data area still leaves
    // a screen inside text memory.
    Screen s{m, std::clamp<uint32_t>(m.read8(bios_data::columns), 1, 80),
             std::clamp<uint32_t>(uint32_t(m.read8(bios_data::rows_less_one)) + 1, 1, 50)};
    uint32_t column = std::min<uint32_t>(m.read8(cursor_column), s.columns - 1);
    uint32_t row = std::min<uint32_t>(m.read8(cursor_row), s.rows - 1);
    auto line_feed = [&] {
        if (row + 1 < s.rows)
            ++row;
        else
            s.scroll_up();
    };
    for (char ch : text) {
        uint8_t c = uint8_t(ch);
        switch (c) {
        case '\n':
            column = 0;
            line_feed();
            break;
        case '\r': column = 0; break;
        case '\b':
            if (column > 0) --column;
            break;
        case '\a': break;
        case '\t': {
            // At column 78 of 80 the stop is 80, so two blanks are written and the cursor wraps to
            // the next row.
            uint32_t stop = std::min(s.columns, (column / 8 + 1) * 8);
            while (column < stop) m.write8(s.cell(column++, row), ' ');
            if (column >= s.columns) {
                column = 0;
                line_feed();
            }
            break;
        }
        default:
            // Only the character byte changes; the cell keeps the attribute it had.
            m.write8(s.cell(column, row), c);
            // Wrapping at once keeps column below s.columns for the next write.
            if (++column >= s.columns) {
                column = 0;
                line_feed();
            }
            break;
        }
    }
    m.write8(cursor_column, uint8_t(column));
    m.write8(cursor_row, uint8_t(row));
}

} // namespace pc
