#include "pc/scanout.h"

namespace pc {

ScanoutGeometry ScanoutGeometry::from(const Vga& vga) {
    ScanoutGeometry g;
    // Either the graphics controller's 256-colour shift or the attribute
    // controller's 8-bit pixel width puts the adapter in 256-colour mode.
    g.colour256 = (vga.graphics(0x05) & 0x40) || (vga.attribute(0x10) & 0x40);

    uint8_t overflow = vga.crtc(0x07);
    uint32_t display_end =
        uint32_t(vga.crtc(0x12)) | ((overflow >> 1) & 1u) << 8 | ((overflow >> 6) & 1u) << 9;
    g.scan_lines = display_end + 1;
    uint8_t max_scan = vga.crtc(0x09);
    g.lines_per_row = (uint32_t(max_scan & 0x1F) + 1) * ((max_scan & 0x80) ? 2 : 1);
    // A last row cut short by the display end still shows its first lines.
    g.height = (g.scan_lines + g.lines_per_row - 1) / g.lines_per_row;

    // Doubleword mode takes precedence over the byte/word choice.
    if (vga.crtc(0x14) & 0x40)
        g.address_step = 4;
    else if (vga.crtc(0x17) & 0x40)
        g.address_step = 1;
    else
        g.address_step = 2;
    g.row_pitch = uint32_t(vga.crtc(0x13)) * 2;

    // In 256-colour mode a character clock shows the four bytes, one per
    // plane, that sit at one memory address: four pixels.
    g.width = g.colour256 ? (uint32_t(vga.crtc(0x01)) + 1) * 4 : 0;
    if (!g.colour256) g.height = 0;
    return g;
}

void compose_frame(const Vga& vga, uint32_t start_address, Frame& out) {
    out.start_address = start_address;
    out.palette = vga.dac();
    ScanoutGeometry g = ScanoutGeometry::from(vga);
    out.width = g.width;
    out.height = g.height;
    out.pixels.resize(size_t(g.width) * g.height);

    const uint8_t* planes[4] = {vga.plane(0), vga.plane(1), vga.plane(2), vga.plane(3)};
    const uint32_t clocks = g.width / 4;
    uint8_t* to = out.pixels.data();
    uint32_t row_counter = start_address;
    for (uint32_t y = 0; y < g.height; ++y) {
        uint32_t counter = row_counter;
        for (uint32_t c = 0; c < clocks; ++c, ++counter) {
            // Video memory addresses wrap within the 64 KiB of a plane.
            uint32_t at = (counter * g.address_step) & 0xFFFF;
            *to++ = planes[0][at];
            *to++ = planes[1][at];
            *to++ = planes[2][at];
            *to++ = planes[3][at];
        }
        row_counter += g.row_pitch;
    }
}

void frame_to_xrgb(const Frame& frame, uint32_t* out, size_t pitch) {
    // The palette once per frame, then one lookup per pixel.
    uint32_t colours[256];
    for (unsigned i = 0; i < 256; ++i) {
        const uint8_t* rgb = &frame.palette[i * 3];
        colours[i] = uint32_t(dac_to_8bit(rgb[0])) << 16 | uint32_t(dac_to_8bit(rgb[1])) << 8 |
                     dac_to_8bit(rgb[2]);
    }
    const uint8_t* from = frame.pixels.data();
    for (uint32_t y = 0; y < frame.height; ++y, out += pitch, from += frame.width)
        for (uint32_t x = 0; x < frame.width; ++x) out[x] = colours[from[x]];
}

} // namespace pc
