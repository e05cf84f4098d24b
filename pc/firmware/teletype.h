// The console's teletype: text a program writes to its standard output, put
// on the text screen at the BIOS cursor as DOS shows it. The hosts whose
// standard output is no terminal of their own (a web page) feed it.
#pragma once
#include <string_view>

namespace pc {

class Board;

// Writes `text` at the cursor of page 0 (in the BIOS data area), moving the
// cursor on and scrolling the screen up a row when the text runs off the
// last one. '\n' ends a line (what a C program's text stream turns into
// CR LF on DOS), '\r' returns to the first column, '\b' steps back, '\t'
// goes to the next multiple of eight and '\a' shows nothing; every other byte
// is a glyph. In a graphics mode nothing is written.
void teletype_write(Board& m, std::string_view text);

} // namespace pc
