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

namespace pc {

class Vga {
public:
    static constexpr uint32_t plane_size = 0x10000;

    Vga();

    // Ports 0x3C0..0x3DF except input status 1, which the machine answers
    // because it needs the clock.
    void out8(uint16_t port, uint8_t value);
    uint8_t in8(uint16_t port);

    // The 64 KiB window at 0xA0000.
    void write8(uint32_t offset, uint8_t v) {
        offset &= 0xFFFF;
        if (write_plane_) {
            write_plane_[offset] = v;
            return;
        }
        write8_general(offset, v);
    }
    uint8_t read8(uint32_t offset) const {
        offset &= 0xFFFF;
        if (chain4())
            return planes_[offset & 3][offset & 0xFFFC];
        return planes_[gc_[4] & 3][offset];
    }
    // Fills `count` bytes of the window from `offset` with `v`, as that many
    // byte stores would.
    void fill(uint32_t offset, uint8_t v, uint32_t count);
    // Stores `count` bytes taken from every `step`th byte of `src` at
    // consecutive offsets from `offset`, as that many byte stores would; with
    // `skip_zero` a source byte of 0 is not stored (its offset is passed over).
    // One enabled plane and a run inside the window is a plain loop.
    void store_strided(uint32_t offset, const uint8_t* src, size_t step, uint32_t count,
                       bool skip_zero) {
        offset &= 0xFFFF;
        if (write_plane_ && count <= plane_size - offset) {
            uint8_t* to = write_plane_ + offset;
            if (skip_zero) {
                for (uint32_t i = 0; i < count; ++i)
                    if (uint8_t b = src[i * step]) to[i] = b;
            } else {
                for (uint32_t i = 0; i < count; ++i) to[i] = src[i * step];
            }
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t b = src[i * step];
            if (!skip_zero || b) write8(offset + i, b);
        }
    }

    // Register files, for the BIOS, the scan-out and the tests.
    uint8_t misc_output() const { return misc_; }
    uint8_t sequencer(uint8_t i) const { return i < seq_.size() ? seq_[i] : 0; }
    uint8_t graphics(uint8_t i) const { return i < gc_.size() ? gc_[i] : 0; }
    uint8_t crtc(uint8_t i) const { return i < crtc_.size() ? crtc_[i] : 0; }
    uint8_t attribute(uint8_t i) const { return i < attr_.size() ? attr_[i] : 0; }
    const uint8_t* plane(int p) const { return planes_[p & 3].data(); }
    uint8_t* plane(int p) { return planes_[p & 3].data(); }
    const std::array<uint8_t, 768>& dac() const { return dac_; }

    // Register loads that bypass the ports (the BIOS's own mode set, tests).
    void set_misc_output(uint8_t v);
    void set_sequencer(uint8_t i, uint8_t v);
    void set_graphics(uint8_t i, uint8_t v);
    void set_crtc(uint8_t i, uint8_t v); // ignores the write protection
    void set_attribute(uint8_t i, uint8_t v);
    void set_dac_entry(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
    void clear_planes();

    // Input status 1 reads reset the attribute controller's index/data flip-flop.
    void reset_attribute_flip_flop() { attr_flip_ = false; }

    // Bumped whenever a register that the timing depends on changes, so the
    // machine knows when to re-derive the raster.
    uint32_t timing_generation() const { return timing_generation_; }

private:
    bool chain4() const { return seq_[4] & 0x08; }
    void write8_general(uint32_t offset, uint8_t v);
    void update_write_path();
    void crtc_write(uint8_t index, uint8_t v);
    void timing_changed() { ++timing_generation_; }

    std::array<std::array<uint8_t, plane_size>, 4> planes_{};
    uint8_t* write_plane_ = nullptr; // the one plane a byte store reaches, when there is one

    uint8_t misc_ = 0;
    std::array<uint8_t, 5> seq_{};
    std::array<uint8_t, 9> gc_{};
    std::array<uint8_t, 25> crtc_{};
    std::array<uint8_t, 21> attr_{};
    uint8_t seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0, attr_index_ = 0;
    bool attr_flip_ = false;

    std::array<uint8_t, 768> dac_{};
    uint8_t dac_write_index_ = 0, dac_read_index_ = 0;
    uint8_t dac_write_component_ = 0, dac_read_component_ = 0;
    uint8_t dac_write_latch_[3] = {};
    uint8_t dac_pel_mask_ = 0xFF;
    bool dac_reading_ = false;

    uint32_t timing_generation_ = 0;
};

} // namespace pc
