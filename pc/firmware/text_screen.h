// What a text mode shows: the character cells of page 0 with the colours the
// attribute controller and the DAC give them, for a front end that draws the
// text itself (in a web page, with the page's own font).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace pc {

class Board;
class Vga;

struct TextCell {
    uint8_t glyph = ' ';                    // code page 437
    uint8_t foreground = 7, background = 0; // indexes into TextScreen::colours
    bool blinks = false;
    friend bool operator==(const TextCell&, const TextCell&) = default;
};

struct TextScreen {
    uint32_t columns = 0, rows = 0;
    std::vector<TextCell> cells; // rows top to bottom
    // The 16 attribute colours as 0xRRGGBB, 8 bits a channel.
    std::array<uint32_t, 16> colours{};
    uint32_t cursor_column = 0, cursor_row = 0;
};

// The screen of the current text mode, from text memory at 0xB8000 and the
// BIOS data area's columns, rows and cursor, in the colours of `vga`'s
// attribute controller and DAC.
TextScreen read_text_screen(const Board& m, const Vga& vga);

} // namespace pc
