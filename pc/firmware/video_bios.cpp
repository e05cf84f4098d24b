#include "pc/firmware/video_bios.h"

#include <array>

#include "pc/firmware/board.h"
#include "pc/firmware/default_palette.h"
#include "platform/bios_data_area.h"
#include "platform/bios_services.h"
#include "platform/vga_modes.h"

namespace pc {

namespace {

constexpr uint8_t blank_character = ' ', blank_attribute = vga::text::normal_attribute;
// Where a graphics mode leaves the text fields, as for 40 x 25.
constexpr uint8_t graphics_columns = 40, graphics_rows = 25;

// The 64 colours of the EGA that the text modes' attribute registers select:
// bits 0-2 add two thirds of blue, green, red; bits 3-5 one third.
void load_ega_colours(Vga& vga) {
    for (int i = 0; i < 64; ++i) {
        auto level = [i](int high, int low) {
            return uint8_t(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
        };
        vga.set_dac_entry(uint8_t(i), level(2, 5), level(1, 4), level(0, 3));
    }
}

} // namespace

bool set_video_mode(Board& m, uint8_t mode) {
    const vga::BiosModeRegisters* found = nullptr;
    for (const vga::BiosModeRegisters& b : vga::bios_modes)
        if (b.number == mode) found = &b;
    if (!found) return false;

    Vga& vga = m.vga();
    vga.set_misc_output(found->misc);
    for (uint8_t i = 0; i < found->seq.size(); ++i) vga.set_sequencer(i, found->seq[i]);
    for (uint8_t i = 0; i < found->crtc.size(); ++i) vga.set_crtc(i, found->crtc[i]);
    for (uint8_t i = 0; i < found->gc.size(); ++i) vga.set_graphics(i, found->gc[i]);
    for (uint8_t i = 0; i < found->attr.size(); ++i) vga.set_attribute(i, found->attr[i]);

    vga.clear_planes();
    if (found->columns) {
        for (uint32_t cell = 0; cell < vga::text::cells; ++cell) {
            m.write8(vga::window::colour_text + cell * 2, blank_character);
            m.write8(vga::window::colour_text + cell * 2 + 1, blank_attribute);
        }
        load_ega_colours(vga);
    } else {
        for (int i = 0; i < 256; ++i)
            vga.set_dac_entry(uint8_t(i), default_vga_palette[size_t(i) * 3],
                              default_vga_palette[size_t(i) * 3 + 1],
                              default_vga_palette[size_t(i) * 3 + 2]);
    }

    // Current mode, columns (a word), rows - 1.
    m.write8(bios_data::video_mode, mode);
    m.write8(bios_data::columns, found->columns ? found->columns : graphics_columns);
    m.write8(bios_data::columns + 1, 0);
    m.write8(bios_data::rows_less_one, uint8_t((found->rows ? found->rows : graphics_rows) - 1));
    // The cursors of all eight pages go home.
    for (uint32_t at = bios_data::cursor_positions; at < bios_data::cursor_positions_end; ++at)
        m.write8(at, 0);
    m.video_mode_set(mode);
    return true;
}

void video_bios(Board& m, RealModeRegs& r) {
    uint8_t ah = uint8_t(r.ax() >> 8);
    switch (ah) {
    case video_function::set_mode:
        set_video_mode(m, uint8_t(r.ax() & video_function::mode_number_bits));
        break;
    case video_function::current_mode:
        r.set_ax(uint16_t((m.read8(bios_data::columns) << 8) | m.read8(bios_data::video_mode)));
        r.set_bx(uint16_t(r.bx() & 0x00FF));
        break;
    default: break;
    }
}

} // namespace pc
