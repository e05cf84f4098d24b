/*
 * Converts colour indexes to host pixels by table: host_colours widens and packs each palette
 * entry once, and frame_to_host then only looks indexes up. A changed palette needs a new table.
 */
#include "pc/devices/vga/dac_colour.h"

#include <cstring>

namespace pc {

HostColours host_colours(const std::array<uint8_t, 768>& palette, ChannelOrder order) {
    HostColours colours;
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = host_colour(dac_entry_rgb8(palette, uint8_t(i)), order);
    return colours;
}

void frame_to_host(const Frame& frame, const HostColours& colours, uint32_t* out, size_t pitch) {
    // Eight indexes per load; the sizes in locals, since the stores could
    // otherwise be taken to change them.
    const size_t width = frame.width, height = frame.height;
    const uint8_t* from = frame.pixels.data();
    for (size_t y = 0; y < height; ++y, out += pitch, from += width) {
        size_t x = 0;
        // A width of 20 takes two loads here and leaves 4 pixels to the loop below.
        for (; x + 8 <= width; x += 8) {
            uint64_t eight;
            // memcpy allows any alignment; on a little-endian host the low byte is pixel x, so the
            // shifts run left to right.
            std::memcpy(&eight, from + x, 8);
            out[x + 0] = colours[eight & 0xFF];
            out[x + 1] = colours[(eight >> 8) & 0xFF];
            out[x + 2] = colours[(eight >> 16) & 0xFF];
            out[x + 3] = colours[(eight >> 24) & 0xFF];
            out[x + 4] = colours[(eight >> 32) & 0xFF];
            out[x + 5] = colours[(eight >> 40) & 0xFF];
            out[x + 6] = colours[(eight >> 48) & 0xFF];
            out[x + 7] = colours[eight >> 56];
        }
        for (; x < width; ++x) out[x] = colours[from[x]];
    }
}

} // namespace pc
