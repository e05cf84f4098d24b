#include "pc/firmware/video_bios.h"

#include <array>

#include "pc/firmware/bios_data_area.h"
#include "pc/firmware/board.h"
#include "pc/firmware/default_palette.h"
#include "platform/vga.h"

namespace pc {

namespace {

// A mode's register files, each in index order from 0.
struct BiosMode {
    uint8_t number;
    uint8_t columns, rows; // text cells, or 0 for graphics
    uint8_t misc;
    std::array<uint8_t, vga::seq::count> seq;
    std::array<uint8_t, vga::crtc::count> crtc;
    std::array<uint8_t, vga::gc::count> gc;
    std::array<uint8_t, vga::attr::count> attr;
};

constexpr uint32_t text_memory = 0xB8000;
constexpr uint32_t text_cells = 0x4000; // the 32 KiB of colour text memory
constexpr uint8_t blank_character = 0x20, blank_attribute = 0x07;
// Where a graphics mode leaves the text fields, as for 40 x 25.
constexpr uint8_t graphics_columns = 40, graphics_rows = 25;

constexpr std::array<uint8_t, vga::attr::count> text_attributes = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};

constexpr BiosMode bios_modes[] = {
    {0x13,
     0,
     0,
     0x63,
     {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
      0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}},
    {0x03,
     80,
     25,
     0x67,
     {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     text_attributes},
    {0x01,
     40,
     25,
     0x67,
     {0x03, 0x08, 0x03, 0x00, 0x02},
     {0x2D, 0x27, 0x28, 0x90, 0x2B, 0xA0, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x14, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     text_attributes},
};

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
    const BiosMode* found = nullptr;
    for (const BiosMode& b : bios_modes)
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
        for (uint32_t cell = 0; cell < text_cells; ++cell) {
            m.write8(text_memory + cell * 2, blank_character);
            m.write8(text_memory + cell * 2 + 1, blank_attribute);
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

namespace {

// Functions, in AH.
constexpr uint8_t function_set_mode = 0x00;     // AL: the mode; its bit 7 keeps video memory
constexpr uint8_t function_current_mode = 0x0F; // AL mode, AH columns, BH page
constexpr uint8_t mode_number_bits = 0x7F;

} // namespace

void video_bios(Board& m, RealModeRegs& r) {
    uint8_t ah = uint8_t(r.ax() >> 8);
    switch (ah) {
    case function_set_mode: set_video_mode(m, uint8_t(r.ax() & mode_number_bits)); break;
    case function_current_mode:
        r.set_ax(uint16_t((m.read8(bios_data::columns) << 8) | m.read8(bios_data::video_mode)));
        r.set_bx(uint16_t(r.bx() & 0x00FF));
        break;
    default: break;
    }
}

} // namespace pc
