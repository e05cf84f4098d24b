// The DAC's 6-bit colours as host pixels: every front end, the scan-out and
// the captures widen them the same way and pack them in the order asked for.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pc/devices/vga/dac_colour.h"

namespace {

struct Widened {
    uint8_t dac, host;
};

// v x 255 / 63, rounded to the nearest, worked out by hand.
TEST(DacColour, SixBitComponentsWidenToTheNearestEightBitValue) {
    const Widened cases[] = {{0, 0},
                             {1, 4},
                             {2, 8},
                             {16, 65},
                             {21, 85},
                             {31, 125},
                             {32, 130},
                             {42, 170},
                             {62, 251},
                             {63, 255},
                             // The DAC keeps six bits; what is above them is no colour.
                             {0x40 | 32, 130}};
    for (const Widened& c : cases)
        EXPECT_EQ(unsigned(pc::dac_to_8bit(c.dac)), unsigned(c.host)) << "DAC value " << int(c.dac);
}

struct Packed {
    const char* name;
    pc::ChannelOrder order;
    uint8_t bytes[4]; // the pixel in memory on this little-endian host
};

TEST(DacColour, EachChannelOrderPutsRedGreenAndBlueWhereItSays) {
    std::array<uint8_t, 768> palette{};
    palette[7 * 3 + 0] = 63; // entry 7: red 255,
    palette[7 * 3 + 1] = 32; //          green 130,
    palette[7 * 3 + 2] = 1;  //          blue 4
    const Packed cases[] = {
        {"xrgb", pc::xrgb_order, {0x04, 0x82, 0xFF, 0x00}},
        {"argb", pc::argb_order, {0x04, 0x82, 0xFF, 0xFF}},
        {"rgba bytes", pc::rgba_bytes_order, {0xFF, 0x82, 0x04, 0xFF}},
    };
    for (const Packed& c : cases) {
        pc::HostColours colours = pc::host_colours(palette, c.order);
        uint8_t bytes[4];
        std::memcpy(bytes, &colours[7], 4);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4),
                  std::vector<uint8_t>(c.bytes, c.bytes + 4))
            << c.name;
        // Black stays black, opaque where the order has an alpha.
        EXPECT_EQ(colours[0], c.order.fixed_bits) << c.name;
    }
}

// Rows longer than one batch of eight indexes and not a multiple of it,
// `pitch` words apart, with what lies between left alone.
TEST(DacColour, FramePixelsGoThroughTheColoursIntoRowsOfThePitch) {
    pc::Frame f;
    f.width = 11;
    f.height = 2;
    for (uint8_t i = 0; i < 22; ++i) f.pixels.push_back(uint8_t(i * 11));
    pc::HostColours colours;
    for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xC0DE0000u | i;
    const size_t pitch = 13;
    const uint32_t gap = 0xDEADBEEF;
    std::vector<uint32_t> out(pitch * 2, gap);
    pc::frame_to_host(f, colours, out.data(), pitch);
    for (size_t y = 0; y < 2; ++y)
        for (size_t x = 0; x < pitch; ++x) {
            uint32_t expected = x < 11 ? 0xC0DE0000u | uint32_t((y * 11 + x) * 11) : gap;
            EXPECT_EQ(out[y * pitch + x], expected) << x << "," << y;
        }
}

// A frame as a window takes it in 0x00RRGGBB words: through the palette
// widened and packed, into rows of the pitch.
TEST(DacColour, AFrameInHostColoursComesThroughThePaletteIntoRowsOfThePitch) {
    pc::Frame f;
    f.width = 3;
    f.height = 2;
    f.pixels = {0, 1, 2, 2, 1, 0};
    f.palette[3 * 1 + 0] = 63; // 1: red
    f.palette[3 * 2 + 1] = 32; // 2: green at about half
    f.palette[3 * 2 + 2] = 1;  //    and a trace of blue
    const uint32_t pitch = 5, gap = 0xDEADBEEF;
    std::vector<uint32_t> out(pitch * 2, gap);
    pc::frame_to_host(f, pc::host_colours(f.palette, pc::xrgb_order), out.data(), pitch);
    // 32 of 63 is 32 * 255 / 63 = 129.5..., and 1 of 63 is 4.05: rounded.
    const uint32_t black = 0, red = 0xFF0000, green = 130 << 8 | 4;
    EXPECT_EQ(out,
              (std::vector<uint32_t>{black, red, green, gap, gap, green, red, black, gap, gap}));
}

} // namespace
