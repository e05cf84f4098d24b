#include "pc/firmware/text_screen.h"

#include <algorithm>

#include "pc/devices/vga/dac_colour.h"
#include "pc/devices/vga/vga.h"
#include "pc/firmware/board.h"
#include "platform/bios_data_area.h"
#include "platform/vga.h"

namespace pc {

namespace {

// The DAC entry that attribute colour c selects: the palette register gives
// the low bits, the colour select register the high ones (bits 4-5 too when
// the mode control register says so).
uint8_t dac_index(const Vga& vga, uint8_t c) {
    using namespace vga::attr;
    uint8_t palette = vga.attribute(c), select = vga.attribute(colour_select);
    if (vga.attribute(mode_control) & palette_bits_5_4)
        return uint8_t((palette & palette_bits_3_0) | (select & colour_select_7_4)
                                                          << colour_select_shift);
    return uint8_t((palette & palette_bits) | (select & colour_select_7_6) << colour_select_shift);
}

} // namespace

TextScreen read_text_screen(const Board& m, const Vga& vga) {
    TextScreen s;
    s.columns = std::clamp<uint32_t>(m.read8(bios_data::columns), 1, 80);
    s.rows = std::clamp<uint32_t>(uint32_t(m.read8(bios_data::rows_less_one)) + 1, 1, 50);
    s.cursor_column = std::min<uint32_t>(m.read8(bios_data::cursor_column(0)), s.columns - 1);
    s.cursor_row = std::min<uint32_t>(m.read8(bios_data::cursor_row(0)), s.rows - 1);

    for (uint8_t c = 0; c < 16; ++c)
        s.colours[c] = host_colour(dac_entry_rgb8(vga.dac(), dac_index(vga, c)), xrgb_order);

    // With blinking on, the top bit of an attribute makes the character
    // blink instead of brightening its background.
    const bool blinking = vga.attribute(vga::attr::mode_control) & vga::attr::blinking;
    s.cells.resize(size_t(s.columns) * s.rows);
    for (uint32_t i = 0; i < s.cells.size(); ++i) {
        uint8_t glyph = m.read8(vga::window::colour_text + i * 2),
                attribute = m.read8(vga::window::colour_text + i * 2 + 1);
        TextCell& cell = s.cells[i];
        cell.glyph = glyph;
        cell.foreground = attribute & vga::text::foreground_bits;
        const uint8_t background = uint8_t(attribute >> vga::text::background_shift);
        cell.background = blinking ? background & vga::text::background_bits_blinking : background;
        cell.blinks = blinking && (attribute & vga::text::blink);
    }
    return s;
}

} // namespace pc
