#include "pc/firmware/video_bios.h"

#include <array>

#include "pc/firmware/board.h"
#include "pc/firmware/default_palette.h"
#include "platform/bios_data_area.h"
#include "platform/bios_services.h"
#include "platform/vga.h"
#include "platform/vga_modes.h"

namespace pc {

namespace {

constexpr uint8_t blank_character = ' ', blank_attribute = vga::text::normal_attribute;
// Where a graphics mode leaves the text fields, as for 40 x 25.
constexpr uint8_t graphics_columns = 40, graphics_rows = 25;

using namespace vga;

void write_indexed(PortDevice& vga, uint16_t index_port, uint8_t index, uint8_t v) {
    vga.out8(index_port, index);
    vga.out8(uint16_t(index_port + 1), v);
}

// The attribute controller's flip-flop goes to the index at a read of input
// status 1; each register is then an index write and a data write.
void write_attributes(PortDevice& vga, const std::array<uint8_t, attr::count>& values) {
    vga.in8(port::input_status_1);
    for (uint8_t i = 0; i < values.size(); ++i) {
        vga.out8(port::attribute, i);
        vga.out8(port::attribute, values[i]);
    }
    // The palette address source set again, as the adapter needs to show
    // a picture, and the flip-flop left at the index.
    vga.out8(port::attribute, attr::palette_address_source);
    vga.in8(port::input_status_1);
}

// All four planes zeroed through the window: every plane written, each byte
// as the program gives it, at every address.
void clear_planes(Board& m, PortDevice& vga) {
    write_indexed(vga, port::seq_index, seq::map_mask, seq::all_planes);
    write_indexed(vga, port::seq_index, seq::memory_mode, seq::extended_memory | seq::odd_even_off);
    write_indexed(vga, port::gc_index, gc::enable_set_reset, 0x00);
    write_indexed(vga, port::gc_index, gc::data_rotate, 0x00);
    write_indexed(vga, port::gc_index, gc::graphics_mode, 0x00);
    write_indexed(vga, port::gc_index, gc::misc, gc::graphics | gc::memory_map_a0000);
    write_indexed(vga, port::gc_index, gc::bit_mask, 0xFF);
    for (uint32_t at = 0; at < window::graphics_size; ++at) m.write8(window::graphics + at, 0);
}

// The mode's register files, each in index order. Registers 0-7 of the CRTC
// take writes only while the protection bit of its vertical retrace end is
// clear, so it is cleared first; the table's own value sets it again.
void program_registers(PortDevice& vga, const BiosModeRegisters& b) {
    vga.out8(port::misc_output, b.misc);
    for (uint8_t i = 0; i < b.seq.size(); ++i) write_indexed(vga, port::seq_index, i, b.seq[i]);
    vga.out8(port::crtc_index, crtc::vertical_retrace_end);
    vga.out8(port::crtc_data, uint8_t(vga.in8(port::crtc_data) & ~crtc::protect_0_7));
    for (uint8_t i = 0; i < b.crtc.size(); ++i) write_indexed(vga, port::crtc_index, i, b.crtc[i]);
    for (uint8_t i = 0; i < b.gc.size(); ++i) write_indexed(vga, port::gc_index, i, b.gc[i]);
    write_attributes(vga, b.attr);
}

// `count` DAC entries from 0, three components each.
void load_dac(PortDevice& vga, const uint8_t* rgb, int count) {
    vga.out8(port::dac_write_index, 0);
    for (int i = 0; i < count * 3; ++i) vga.out8(port::dac_data, rgb[i]);
}

// The 64 colours of the EGA that the text modes' attribute registers select:
// bits 0-2 add two thirds of blue, green, red; bits 3-5 one third.
void load_ega_colours(PortDevice& vga) {
    std::array<uint8_t, 64 * 3> rgb{};
    for (int i = 0; i < 64; ++i) {
        auto level = [i](int high, int low) {
            return uint8_t(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
        };
        rgb[size_t(i) * 3] = level(2, 5);
        rgb[size_t(i) * 3 + 1] = level(1, 4);
        rgb[size_t(i) * 3 + 2] = level(0, 3);
    }
    load_dac(vga, rgb.data(), 64);
}

} // namespace

bool set_video_mode(Board& m, uint8_t mode) {
    const vga::BiosModeRegisters* found = nullptr;
    for (const vga::BiosModeRegisters& b : vga::bios_modes)
        if (b.number == mode) found = &b;
    if (!found) return false;

    // The planes are cleared before the mode's registers are in force, so
    // that the clear reaches every byte of every plane whatever the mode.
    PortDevice& vga = m.video_ports();
    clear_planes(m, vga);
    program_registers(vga, *found);
    if (found->columns) {
        for (uint32_t cell = 0; cell < vga::text::cells; ++cell) {
            m.write8(vga::window::colour_text + cell * 2, blank_character);
            m.write8(vga::window::colour_text + cell * 2 + 1, blank_attribute);
        }
        load_ega_colours(vga);
    } else {
        load_dac(vga, default_vga_palette.data(), 256);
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
