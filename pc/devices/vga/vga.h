// The VGA adapter: register files, the DAC and 256 KiB of planar video memory.
//
// Port accesses arrive through the machine's bus; accesses to the window at
// 0xA0000 arrive as offsets 0..0xFFFF and are routed to the planes the way the
// adapter routes them: by the Map Mask when unchained, by address AND 3 when
// chain-4 is on. The byte paths are inline so that a store through the
// library's platform layer stays a plain store in the common case.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pc/devices/port_device.h"
#include "pc/devices/vga/plane_store.h"
#include "platform/vga.h"

namespace pc {

class Vga final : public PortDevice {
  public:
    static constexpr uint32_t plane_size = 0x10000;
    static constexpr uint16_t first_port = vga::port::first, port_count = vga::port::count;

    Vga();

    // Its ports except input status 1, which the machine answers
    // because it needs the clock (the board plugs the VGA in at all of them
    // and the machine's input status port over that one). The sequencer index and the Map Mask,
    // which the drawing routines write all the time, are handled here; the other registers in
    // vga.cpp.
    [[gnu::always_inline]] void out8(uint16_t port, uint8_t value) override {
        if (port == vga::port::seq_index) {
            seq_index_ = value;
        } else if (port == vga::port::seq_data && seq_index_ == vga::seq::map_mask) {
            seq_[vga::seq::map_mask] = value;
            update_write_path();
        } else {
            out8_register(port, value);
        }
    }
    uint8_t in8(uint16_t port) override;

    // The 64 KiB window at 0xA0000. The paths the drawing routines take are
    // inline, down to the store into the plane.
    [[gnu::always_inline]] void write8(uint32_t offset, uint8_t v) {
        offset &= 0xFFFF;
        picture_written_ = true;
        if (write_plane_) {
            write_plane_[offset] = v;
        } else if (chain4()) {
            write8_chained(offset, v);
        } else {
            const unsigned mask = seq_[vga::seq::map_mask];
            if (mask & 1) planes_[0][offset] = v;
            if (mask & 2) planes_[1][offset] = v;
            if (mask & 4) planes_[2][offset] = v;
            if (mask & 8) planes_[3][offset] = v;
        }
    }
    [[gnu::always_inline]] uint8_t read8(uint32_t offset) const {
        offset &= 0xFFFF;
        if (chain4()) return planes_[offset & 3][offset & 0xFFFC];
        return planes_[gc_[vga::gc::read_map_select] & vga::gc::plane_bits][offset];
    }
    // Fills `count` bytes of the window from `offset` with `v`, as that many
    // byte stores would. A run inside the window, unchained, is a fill of
    // each enabled plane.
    [[gnu::always_inline]] void fill(uint32_t offset, uint8_t v, uint32_t count) {
        offset &= 0xFFFF;
        picture_written_ = true;
        // Long fills (clearing a page) are memsets; the short ones of line
        // drawing a few wide stores per plane.
        if (chain4() || count > short_fill || count > plane_size - offset) {
            fill_general(offset, v, count);
            return;
        }
        const unsigned mask = seq_[vga::seq::map_mask];
        if (mask & 1) fill_short(planes_[0].data() + offset, v, count);
        if (mask & 2) fill_short(planes_[1].data() + offset, v, count);
        if (mask & 4) fill_short(planes_[2].data() + offset, v, count);
        if (mask & 8) fill_short(planes_[3].data() + offset, v, count);
    }
    // Stores `count` bytes taken from every `step`th byte of `src` at
    // consecutive offsets from `offset`, as that many byte stores would; with
    // `skip_zero` a source byte of 0 is not stored (its offset is passed over).
    // `rows` times: row r goes to offset + r * pitch from src + r * src_pitch.
    // Every fourth byte into one enabled plane, rows inside the window, is
    // the bitmap routines' case and the fast one.
    [[gnu::always_inline]] void store_strided(uint32_t offset, uint32_t pitch, const uint8_t* src,
                                              size_t step, size_t src_pitch, uint32_t count,
                                              uint32_t rows, bool skip_zero) {
        offset &= 0xFFFF;
        picture_written_ = true;
        if (write_plane_ && step == 4 && rows > 0 &&
            uint64_t(offset) + uint64_t(rows - 1) * pitch + count <= plane_size) {
            gather_every_fourth(write_plane_ + offset, pitch, src, src_pitch, count, rows,
                                skip_zero);
            return;
        }
        store_strided_general(offset, pitch, src, step, src_pitch, count, rows, skip_zero);
    }

    // Register files, for the BIOS, the scan-out and the tests.
    uint8_t misc_output() const { return misc_; }
    uint8_t sequencer(uint8_t i) const { return i < seq_.size() ? seq_[i] : 0; }
    uint8_t graphics(uint8_t i) const { return i < gc_.size() ? gc_[i] : 0; }
    uint8_t crtc(uint8_t i) const { return i < crtc_.size() ? crtc_[i] : 0; }
    uint8_t attribute(uint8_t i) const { return i < attr_.size() ? attr_[i] : 0; }
    const uint8_t* plane(int p) const { return planes_[p & 3].data(); }
    // Whoever may write through it may change the picture.
    uint8_t* plane(int p) {
        picture_written_ = true;
        return planes_[p & 3].data();
    }
    const std::array<uint8_t, vga::dac::entries * 3>& dac() const { return dac_; }

    // Where each index register points now: the register a data port access
    // would reach next. The machine's port trace names accesses by it.
    struct Selection {
        uint8_t seq = 0, gc = 0, crtc = 0, attr = 0;
        bool attr_expects_data = false; // the flip-flop: the next 0x3C0 write is data
        uint8_t dac_write_entry = 0, dac_write_component = 0;
        uint8_t dac_read_entry = 0, dac_read_component = 0;
    };
    Selection selection() const {
        return {seq_index_,           gc_index_,       crtc_index_,
                attr_index_,          attr_flip_,      dac_write_index_,
                dac_write_component_, dac_read_index_, dac_read_component_};
    }

    // Register loads that bypass the ports (the BIOS's own mode set, tests).
    void set_misc_output(uint8_t v);
    void set_sequencer(uint8_t i, uint8_t v);
    void set_graphics(uint8_t i, uint8_t v);
    void set_crtc(uint8_t i, uint8_t v); // ignores the write protection
    void set_attribute(uint8_t i, uint8_t v);
    void set_dac_entry(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
    void clear_planes();

    // The register a write of `value` to `port` is about, as the adapter
    // stands before it: for an index port the register it selects, for a
    // data port the one selected (the attribute port is either, by its
    // flip-flop); -1 for a port of no indexed register file.
    int register_written(uint16_t port, uint8_t value) const;

    // Input status 1 reads reset the attribute controller's index/data flip-flop.
    void reset_attribute_flip_flop() { attr_flip_ = false; }

    // Whether video memory or a register was written since the picture was
    // last composed: an unchanged picture need not be composed again. One
    // store in each write path; the Map Mask, which decides no pixel on
    // show, is the one register that leaves it alone.
    bool picture_written() const { return picture_written_; }
    void picture_composed() { picture_written_ = false; }

    // Bumped whenever a register that the timing depends on changes, so the
    // machine knows when to re-derive the raster.
    uint32_t timing_generation() const { return timing_generation_; }

  private:
    bool chain4() const { return seq_[vga::seq::memory_mode] & vga::seq::chain4; }
    void out8_register(uint16_t port, uint8_t value);
    void write8_chained(uint32_t offset, uint8_t v);
    void fill_general(uint32_t offset, uint8_t v, uint32_t count);
    void store_strided_general(uint32_t offset, uint32_t pitch, const uint8_t* src, size_t step,
                               size_t src_pitch, uint32_t count, uint32_t rows, bool skip_zero);
    // Exactly one plane enabled and no chaining: a byte store is one store.
    [[gnu::always_inline]] void update_write_path() {
        static constexpr int8_t single_plane[16] = {-1, 0,  1,  -1, 2,  -1, -1, -1,
                                                    3,  -1, -1, -1, -1, -1, -1, -1};
        const int8_t p = single_plane[seq_[vga::seq::map_mask] & vga::seq::all_planes];
        write_plane_ = chain4() || p < 0 ? nullptr : planes_[size_t(p)].data();
    }
    static constexpr uint32_t short_fill = 128;
    // Up to short_fill bytes as a few wide stores, the last one ending at the
    // run's end.
    [[gnu::always_inline]] static void fill_short(uint8_t* to, uint8_t v, uint32_t count) {
        if (count >= 16) {
            using Bytes16 = uint8_t __attribute__((vector_size(16)));
            const Bytes16 pattern = Bytes16{} + v;
            for (uint32_t i = 0; i + 16 < count; i += 16) std::memcpy(to + i, &pattern, 16);
            std::memcpy(to + count - 16, &pattern, 16);
        } else if (count >= 4) {
            const uint32_t pattern = v * 0x01010101u;
            for (uint32_t i = 0; i + 4 < count; i += 4) std::memcpy(to + i, &pattern, 4);
            std::memcpy(to + count - 4, &pattern, 4);
        } else {
            for (uint32_t i = 0; i < count; ++i) to[i] = v;
        }
    }
    void crtc_write(uint8_t index, uint8_t v);
    void timing_changed() { ++timing_generation_; }

    std::array<std::array<uint8_t, plane_size>, 4> planes_{};
    uint8_t* write_plane_ = nullptr; // the one plane a byte store reaches, when there is one

    uint8_t misc_ = 0;
    std::array<uint8_t, vga::seq::count> seq_{};
    std::array<uint8_t, vga::gc::count> gc_{};
    std::array<uint8_t, vga::crtc::count> crtc_{};
    std::array<uint8_t, vga::attr::count> attr_{};
    uint8_t seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0, attr_index_ = 0;
    bool attr_flip_ = false;

    std::array<uint8_t, vga::dac::entries * 3> dac_{};
    uint8_t dac_write_index_ = 0, dac_read_index_ = 0;
    uint8_t dac_write_component_ = 0, dac_read_component_ = 0;
    uint8_t dac_write_latch_[3] = {};
    uint8_t dac_pel_mask_ = 0xFF;
    bool dac_reading_ = false;

    uint32_t timing_generation_ = 0;
    bool picture_written_ = true;
};

} // namespace pc
