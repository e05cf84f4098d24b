// The DAC's colours as the host shows them: 6-bit components widened to 8
// bits and packed into 32-bit pixel words in whatever order the host's
// surface, texture or page wants.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/devices/vga/frame.h"

namespace pc {

// A 6-bit DAC component on the 8-bit scale of host colours (63 -> 255),
// rounded to the nearest: v x 255 / 63.
constexpr uint8_t dac_to_8bit(uint8_t v) {
    return uint8_t(((v & 0x3Fu) * 255 + 31) / 63);
}

struct Rgb8 {
    uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// Entry `index` of a DAC palette (three 6-bit components an entry).
constexpr Rgb8 dac_entry_rgb8(const std::array<uint8_t, 768>& palette, uint8_t index) {
    const size_t at = size_t(index) * 3;
    return {dac_to_8bit(palette[at]), dac_to_8bit(palette[at + 1]), dac_to_8bit(palette[at + 2])};
}

// Where a 32-bit host pixel keeps its 8-bit channels, and the bits that are
// always set (an opaque alpha).
struct ChannelOrder {
    uint8_t red_shift = 16, green_shift = 8, blue_shift = 0;
    uint32_t fixed_bits = 0;
};
// 0x00RRGGBB, as an X11 window and the captures' reference pictures have it.
inline constexpr ChannelOrder xrgb_order{16, 8, 0, 0};
// 0xAARRGGBB, opaque: a texture with an alpha channel.
inline constexpr ChannelOrder argb_order{16, 8, 0, 0xFF000000u};
// The bytes R, G, B, A in memory order on a little-endian host, opaque: a
// web page's image data.
inline constexpr ChannelOrder rgba_bytes_order{0, 8, 16, 0xFF000000u};

constexpr uint32_t host_colour(Rgb8 c, ChannelOrder order) {
    return order.fixed_bits | uint32_t(c.red) << order.red_shift |
           uint32_t(c.green) << order.green_shift | uint32_t(c.blue) << order.blue_shift;
}

// One host pixel word per colour index.
using HostColours = std::array<uint32_t, 256>;

HostColours host_colours(const std::array<uint8_t, 768>& palette, ChannelOrder order);

// The frame's pixels through `colours`, rows `pitch` words apart in `out`;
// what lies between the rows is left alone.
void frame_to_host(const Frame& frame, const HostColours& colours, uint32_t* out, size_t pitch);

} // namespace pc
