#include "pc/devices/vga/vga.h"

namespace pc {

Vga::Vga() { update_write_path(); }

void Vga::write8_chained(uint32_t offset, uint8_t v) {
    unsigned p = offset & 3;
    if (seq_[2] & (1u << p)) planes_[p][offset & 0xFFFC] = v;
}

void Vga::fill_general(uint32_t offset, uint8_t v, uint32_t count) {
    if (chain4()) {
        for (uint32_t i = 0; i < count; ++i) write8_chained((offset + i) & 0xFFFF, v);
        return;
    }
    uint8_t mask = seq_[2] & 0x0F;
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
    for (auto& p : planes_) p.fill(0);
}

void Vga::set_misc_output(uint8_t v) {
    if (misc_ != v) timing_changed();
    misc_ = v;
}

void Vga::set_sequencer(uint8_t i, uint8_t v) {
    if (i >= seq_.size()) return;
    if (i == 1 && seq_[i] != v) timing_changed();
    seq_[i] = v;
    if (i == 2 || i == 4) update_write_path();
}

void Vga::set_graphics(uint8_t i, uint8_t v) {
    if (i < gc_.size()) gc_[i] = v;
}

void Vga::set_crtc(uint8_t i, uint8_t v) {
    if (i >= crtc_.size()) return;
    // Only the totals, the overflow, the retrace and the display end make the
    // timing. Re-deriving it puts the beam at the start of its line, so a
    // start address written every frame must not count as a change.
    bool timing = i == 0x00 || i == 0x06 || i == 0x07 || i == 0x10 || i == 0x11 || i == 0x12;
    if (timing && crtc_[i] != v) timing_changed();
    crtc_[i] = v;
}

void Vga::set_attribute(uint8_t i, uint8_t v) {
    if (i < attr_.size()) attr_[i] = v;
}

void Vga::set_dac_entry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    dac_[index * 3 + 0] = r & 0x3F;
    dac_[index * 3 + 1] = g & 0x3F;
    dac_[index * 3 + 2] = b & 0x3F;
}

void Vga::crtc_write(uint8_t index, uint8_t v) {
    if (index >= crtc_.size()) return;
    // Bit 7 of register 0x11 protects registers 0 to 7; the line compare bit of
    // the overflow register (bit 4 of register 7) stays writable.
    if (index <= 7 && (crtc_[0x11] & 0x80)) {
        if (index != 7) return;
        v = uint8_t((crtc_[7] & ~0x10) | (v & 0x10));
    }
    set_crtc(index, v);
}

void Vga::out8_register(uint16_t port, uint8_t v) {
    switch (port) {
    case 0x3C0:
        if (!attr_flip_) {
            attr_index_ = v & 0x3F;
        } else if ((attr_index_ & 0x1F) < attr_.size()) {
            attr_[attr_index_ & 0x1F] = v;
        }
        attr_flip_ = !attr_flip_;
        break;
    case 0x3C2: set_misc_output(v); break;
    case 0x3C4: seq_index_ = v; break;
    case 0x3C5: set_sequencer(seq_index_, v); break;
    case 0x3C6: dac_pel_mask_ = v; break;
    case 0x3C7:
        dac_read_index_ = v;
        dac_read_component_ = 0;
        dac_reading_ = true;
        break;
    case 0x3C8:
        dac_write_index_ = v;
        dac_write_component_ = 0;
        dac_reading_ = false;
        break;
    case 0x3C9:
        // The DAC keeps the three components of an entry and stores them
        // together after the third, then moves to the next entry.
        dac_write_latch_[dac_write_component_++] = v & 0x3F;
        if (dac_write_component_ == 3) {
            set_dac_entry(dac_write_index_, dac_write_latch_[0], dac_write_latch_[1],
                          dac_write_latch_[2]);
            ++dac_write_index_;
            dac_write_component_ = 0;
        }
        break;
    case 0x3CE: gc_index_ = v; break;
    case 0x3CF: set_graphics(gc_index_, v); break;
    case 0x3D4: crtc_index_ = v; break;
    case 0x3D5: crtc_write(crtc_index_, v); break;
    default: break;
    }
}

uint8_t Vga::in8(uint16_t port) {
    switch (port) {
    case 0x3C0: return attr_index_;
    case 0x3C1: return (attr_index_ & 0x1F) < attr_.size() ? attr_[attr_index_ & 0x1F] : 0;
    case 0x3C4: return seq_index_;
    case 0x3C5: return sequencer(seq_index_);
    case 0x3C6: return dac_pel_mask_;
    case 0x3C7: return dac_reading_ ? 0x03 : 0x00;
    case 0x3C8: return dac_write_index_;
    case 0x3C9: {
        uint8_t v = dac_[dac_read_index_ * 3 + dac_read_component_];
        if (++dac_read_component_ == 3) {
            dac_read_component_ = 0;
            ++dac_read_index_;
        }
        return v;
    }
    case 0x3CC: return misc_;
    case 0x3CE: return gc_index_;
    case 0x3CF: return graphics(gc_index_);
    case 0x3D4: return crtc_index_;
    case 0x3D5: return crtc(crtc_index_);
    default: return 0xFF;
    }
}

} // namespace pc
