/*
 * Carries out the register side of the adapter and the video memory stores that the inline paths
 * hand over. A port write reaches out8_register, which either latches an index or passes the byte
 * to the register last selected, so an index must be written before its data. The setters mark the
 * picture as written and, where a value that shapes the timing really changes, bump the generation
 * number. A new Map Mask or memory mode also rebuilds the cached plane pointer that byte stores go
 * through. Reads in in8 change state too: the DAC moves on, and input status 1 resets the
 * attribute flip-flop.
 */
#include "pc/devices/vga/vga.h"

namespace pc {

using namespace vga;

Vga::Vga() {
    update_write_path();
}

// The low two address bits pick the plane and are cleared from the offset within it: offset 0x1235
// lands in plane 1 at 0x1234. A plane the Map Mask disables drops the byte.
void Vga::write8_chained(uint32_t offset, uint8_t v) {
    unsigned p = offset & 3;
    if (seq_[seq::map_mask] & (1u << p)) planes_[p][offset & 0xFFFC] = v;
}

void Vga::fill_general(uint32_t offset, uint8_t v, uint32_t count) {
    if (chain4()) {
        for (uint32_t i = 0; i < count; ++i) write8_chained((offset + i) & 0xFFFF, v);
        return;
    }
    uint8_t mask = seq_[seq::map_mask] & seq::all_planes;
    // A run past the end of the window goes on at offset 0: 0x20 bytes from 0xFFF0 become 16 at
    // the end of each enabled plane and 16 at its start. The offset must be below plane_size, as
    // fill() ensures, or the subtraction would underflow.
    while (count > 0) {
        uint32_t run = count < plane_size - offset ? count : plane_size - offset;
        for (unsigned p = 0; p < 4; ++p)
            if (mask & (1u << p)) std::memset(planes_[p].data() + offset, v, run);
        count -= run;
        offset = 0;
    }
}

void Vga::store_strided_general(uint32_t offset, uint32_t pitch, const uint8_t* src, size_t step,
                                size_t src_pitch, uint32_t count, uint32_t rows, bool skip_zero) {
    // Each byte goes through write8, which masks the address and picks the planes, so wrapping and
    // chaining need no cases here.
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row_from = src + size_t(r) * src_pitch;
        const uint32_t row_at = offset + r * pitch;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t b = row_from[i * step];
            if (!skip_zero || b) write8(row_at + i, b);
        }
    }
}

void Vga::clear_planes() {
    picture_written_ = true;
    for (auto& p : planes_) p.fill(0);
}

void Vga::set_misc_output(uint8_t v) {
    picture_written_ = true;
    if (misc_ != v) timing_changed();
    misc_ = v;
}

void Vga::set_sequencer(uint8_t i, uint8_t v) {
    picture_written_ = true;
    if (i >= seq_.size()) return;
    if (i == seq::clocking_mode && seq_[i] != v) timing_changed();
    seq_[i] = v;
    // write_plane_ is derived from these two registers, so it is rebuilt after the store;
    // otherwise write8 would keep storing into the plane chosen before.
    if (i == seq::map_mask || i == seq::memory_mode) update_write_path();
}

void Vga::set_graphics(uint8_t i, uint8_t v) {
    picture_written_ = true;
    if (i < gc_.size()) gc_[i] = v;
}

void Vga::set_crtc(uint8_t i, uint8_t v) {
    picture_written_ = true;
    if (i >= crtc_.size()) return;
    // Only the totals, the overflow, the retrace and the display end make the
    // timing. Re-deriving it puts the beam at the start of its line, so a
    // start address written every frame must not count as a change.
    bool timing = i == crtc::horizontal_total || i == crtc::vertical_total || i == crtc::overflow ||
                  i == crtc::vertical_retrace_start || i == crtc::vertical_retrace_end ||
                  i == crtc::vertical_display_end;
    if (timing && crtc_[i] != v) timing_changed();
    crtc_[i] = v;
}

void Vga::set_attribute(uint8_t i, uint8_t v) {
    picture_written_ = true;
    if (i < attr_.size()) attr_[i] = v;
}

void Vga::set_dac_entry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    picture_written_ = true;
    dac_[index * 3 + 0] = r & dac::component_bits;
    dac_[index * 3 + 1] = g & dac::component_bits;
    dac_[index * 3 + 2] = b & dac::component_bits;
}

// Port writes come this way, while set_crtc ignores the protection. A protected register drops the
// write; the overflow register keeps its old bits apart from the one merged in from v.
void Vga::crtc_write(uint8_t index, uint8_t v) {
    if (index >= crtc_.size()) return;
    // The protection leaves the line compare bit of the overflow register
    // writable.
    if (index <= crtc::last_protected && (crtc_[crtc::vertical_retrace_end] & crtc::protect_0_7)) {
        if (index != crtc::overflow) return;
        v = uint8_t((crtc_[crtc::overflow] & ~crtc::line_compare_bit8) |
                    (v & crtc::line_compare_bit8));
    }
    set_crtc(index, v);
}

void Vga::out8_register(uint16_t port, uint8_t v) {
    picture_written_ = true;
    switch (port) {
    case port::attribute:
        // One port takes index and data in turn. The flip-flop turns even when the index names no
        // register and the byte is dropped, so the next write is still taken as an index.
        if (!attr_flip_) {
            attr_index_ = v & attr::index_written_bits;
        } else if ((attr_index_ & attr::index_bits) < attr_.size()) {
            attr_[attr_index_ & attr::index_bits] = v;
        }
        attr_flip_ = !attr_flip_;
        break;
    case port::misc_output: set_misc_output(v); break;
    case port::seq_index: seq_index_ = v; break;
    case port::seq_data: set_sequencer(seq_index_, v); break;
    case port::dac_pel_mask: dac_pel_mask_ = v; break;
    case port::dac_read_index:
        dac_read_index_ = v;
        dac_read_component_ = 0;
        dac_reading_ = true;
        break;
    // Setting the index also restarts the component count, so an entry left after one or two bytes
    // is not stored and its old colour stays.
    case port::dac_write_index:
        dac_write_index_ = v;
        dac_write_component_ = 0;
        dac_reading_ = false;
        break;
    case port::dac_data:
        // The DAC keeps the three components of an entry and stores them
        // together after the third, then moves to the next entry.
        dac_write_latch_[dac_write_component_++] = v & dac::component_bits;
        if (dac_write_component_ == 3) {
            set_dac_entry(dac_write_index_, dac_write_latch_[0], dac_write_latch_[1],
                          dac_write_latch_[2]);
            ++dac_write_index_;
            dac_write_component_ = 0;
        }
        break;
    case port::gc_index: gc_index_ = v; break;
    case port::gc_data: set_graphics(gc_index_, v); break;
    case port::crtc_index: crtc_index_ = v; break;
    case port::crtc_data: crtc_write(crtc_index_, v); break;
    default: break;
    }
}

int Vga::register_written(uint16_t port, uint8_t value) const {
    switch (port) {
    case port::attribute: return (attr_flip_ ? attr_index_ : value) & attr::index_bits;
    case port::seq_index:
    case port::gc_index:
    case port::crtc_index: return value;
    case port::seq_data: return seq_index_;
    case port::gc_data: return gc_index_;
    case port::crtc_data: return crtc_index_;
    default: return -1;
    }
}

uint8_t Vga::in8(uint16_t port) {
    switch (port) {
    // The adapter's own part of a read of input status 1; its bits come
    // from the beam, which the machine's timebase follows.
    case port::input_status_1: reset_attribute_flip_flop(); return 0;
    case port::attribute: return attr_index_;
    case port::attribute_read: return attribute(attr_index_ & attr::index_bits);
    case port::seq_index: return seq_index_;
    case port::seq_data: return sequencer(seq_index_);
    case port::dac_pel_mask: return dac_pel_mask_;
    case port::dac_read_index: return dac_reading_ ? dac_state::reading : dac_state::writing;
    case port::dac_write_index: return dac_write_index_;
    case port::dac_data: {
        // After the third byte of entry 5 the next read gives the first of entry 6; the eight-bit
        // index goes from 255 back to 0. Writes keep an index and component of their own.
        uint8_t v = dac_[dac_read_index_ * 3 + dac_read_component_];
        if (++dac_read_component_ == 3) {
            dac_read_component_ = 0;
            ++dac_read_index_;
        }
        return v;
    }
    case port::misc_output_read: return misc_;
    case port::gc_index: return gc_index_;
    case port::gc_data: return graphics(gc_index_);
    case port::crtc_index: return crtc_index_;
    case port::crtc_data: return crtc(crtc_index_);
    default: return 0xFF;
    }
}

} // namespace pc
