/*
 * Fills the port table and does the block stores that the header's inline forms cannot pass to the
 * VGA in one piece. Both stores cut their range with for_each_run, which sends each piece to the
 * planes through vga_ or to the flat array memory_. Pieces go in ascending order, as single byte
 * stores would.
 */
#include "pc/machine/mainboard.h"

#include <algorithm>
#include <cstring>

namespace pc {

Mainboard::Mainboard() {
    // Reads find the VGA only through devices_, while write_port tests for its ports first, so a
    // device plugged over it later takes the reads alone.
    plug(vga_);
}

void Mainboard::plug(PortDevice& device, uint16_t first, uint16_t count) {
    // The 32-bit counter cannot wrap, and ports past the table are dropped: first 0x3FE with count
    // 4 sets 0x3FE and 0x3FF.
    for (uint32_t port = first; port < uint32_t(first) + count && port < port_space; ++port)
        devices_[port] = &device;
}

namespace {

// Splits `count` bytes from `linear` into runs that lie wholly in the VGA
// window or wholly outside it, wrapping at one megabyte, and hands each run
// to `window(offset_in_window, done, run)` or `memory(linear, done, run)`.
template <typename Window, typename Memory>
void for_each_run(uint32_t linear, uint64_t count, Window window, Memory memory) {
    constexpr uint32_t window_end = Mainboard::vga_window + vga::window::graphics_size;
    uint64_t done = 0;
    while (done < count) {
        // Four bytes from 0xFFFFE become 2 there, then 2 at address 0.
        uint32_t at = uint32_t((linear + done) & (Mainboard::memory_size - 1));
        uint32_t end = at < Mainboard::vga_window ? Mainboard::vga_window
                       : at < window_end          ? window_end
                                                  : Mainboard::memory_size;
        uint32_t run = uint32_t(std::min<uint64_t>(count - done, end - at));
        if (at >= Mainboard::vga_window && at < window_end)
            window(at - Mainboard::vga_window, done, run);
        else
            memory(at, done, run);
        done += run;
    }
}

} // namespace

void Mainboard::fill8_split(uint32_t linear, uint8_t v, uint64_t count) {
    for_each_run(
        linear, count, [&](uint32_t offset, uint64_t, uint32_t run) { vga_.fill(offset, v, run); },
        [&](uint32_t at, uint64_t, uint32_t run) { std::memset(memory_.get() + at, v, run); });
}

void Mainboard::store_strided_rows_split(uint32_t linear, uint32_t pitch, const uint8_t* src,
                                         size_t step, size_t src_pitch, uint32_t count,
                                         uint32_t rows, bool skip_zero) {
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = src + size_t(r) * src_pitch;
        for_each_run(
            linear + r * pitch, count,
            [&](uint32_t offset, uint64_t done, uint32_t run) {
                // One row, so both pitches are 0; done * step skips the source bytes earlier runs
                // used.
                vga_.store_strided(offset, 0, row + done * step, step, 0, run, 1, skip_zero);
            },
            [&](uint32_t at, uint64_t done, uint32_t run) {
                for (uint32_t i = 0; i < run; ++i) {
                    uint8_t b = row[(done + i) * step];
                    if (!skip_zero || b) memory_[at + i] = b;
                }
            });
    }
}

} // namespace pc
