#include "pc/devices/vga/scanout.h"

#include "pc/devices/vga/dac_colour.h"

#include "pc/devices/vga/crtc_decode.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace pc {

using namespace vga;

namespace {

// Pixel 4c + p of a row is byte `first` + c of plane p, for `clocks` values
// of c.
void interleave_planes(const uint8_t* const planes[4], uint32_t first, uint32_t clocks,
                       uint8_t* to) {
    const uint8_t *p0 = planes[0] + first, *p1 = planes[1] + first, *p2 = planes[2] + first,
                  *p3 = planes[3] + first;
    uint32_t c = 0;
#ifdef __SSE2__
    auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    for (; c + 16 <= clocks; c += 16) {
        const __m128i a = load(p0 + c), b = load(p1 + c), d = load(p2 + c), e = load(p3 + c);
        const __m128i ab_low = _mm_unpacklo_epi8(a, b), ab_high = _mm_unpackhi_epi8(a, b);
        const __m128i de_low = _mm_unpacklo_epi8(d, e), de_high = _mm_unpackhi_epi8(d, e);
        uint8_t* at = to + 4 * c;
        store(at, _mm_unpacklo_epi16(ab_low, de_low));
        store(at + 16, _mm_unpackhi_epi16(ab_low, de_low));
        store(at + 32, _mm_unpacklo_epi16(ab_high, de_high));
        store(at + 48, _mm_unpackhi_epi16(ab_high, de_high));
    }
#endif
    for (; c < clocks; ++c) {
        to[4 * c + 0] = p0[c];
        to[4 * c + 1] = p1[c];
        to[4 * c + 2] = p2[c];
        to[4 * c + 3] = p3[c];
    }
}

} // namespace

ScanoutGeometry ScanoutGeometry::from(const Vga& vga) {
    ScanoutGeometry g;
    // Either the graphics controller's 256-colour shift or the attribute
    // controller's 8-bit pixel width puts the adapter in 256-colour mode.
    g.colour256 = (vga.graphics(gc::graphics_mode) & gc::shift_256) ||
                  (vga.attribute(attr::mode_control) & attr::pixel_width_8);

    const CrtcFields f = decode_crtc(vga);
    g.scan_lines = f.display_lines;
    g.lines_per_row = f.lines_per_row;
    // A last row cut short by the display end still shows its first lines.
    g.height = (g.scan_lines + g.lines_per_row - 1) / g.lines_per_row;
    g.address_step = f.address_step;
    g.row_pitch = f.row_pitch;

    // In 256-colour mode a character clock shows the four bytes, one per
    // plane, that sit at one memory address: four pixels.
    g.width = g.colour256 ? f.display_clocks * 4 : 0;
    if (!g.colour256) g.height = 0;
    return g;
}

void compose_frame(const Vga& vga, uint32_t start_address, Frame& out) {
    out.start_address = start_address;
    out.palette = vga.dac();
    ScanoutGeometry g = ScanoutGeometry::from(vga);
    // The picture the frame holds, when it is one this composition can be
    // compared with: each row is composed aside and written over it only
    // where it differs, so that what is drawn from it next need only look
    // at those rows.
    const bool compare = out.composed_for != 0 && out.width == g.width && out.height == g.height &&
                         out.pixels.size() == size_t(g.width) * g.height;
    out.compared_with = compare ? out.composed_for : 0;
    out.composed_for = out.number;
    out.changed_rows.clear();
    out.width = g.width;
    out.height = g.height;
    out.pixels.resize(size_t(g.width) * g.height);

    const uint8_t* planes[4] = {vga.plane(0), vga.plane(1), vga.plane(2), vga.plane(3)};
    const uint32_t clocks = g.width / 4;
    uint8_t aside[largest_frame_width];
    uint8_t* to = out.pixels.data();
    uint32_t row_counter = start_address;
    for (uint32_t y = 0; y < g.height; ++y, to += g.width, row_counter += g.row_pitch) {
        uint8_t* row = compare ? aside : to;
        const uint32_t first = row_counter & 0xFFFF;
        // Byte mode, a row that does not wrap: four runs of bytes to
        // interleave, the way Mode-X is shown.
        if (g.address_step == 1 && first + clocks <= Vga::plane_size) {
            interleave_planes(planes, first, clocks, row);
        } else {
            uint32_t counter = row_counter;
            for (uint32_t c = 0; c < clocks; ++c, ++counter) {
                // Video memory addresses wrap within the 64 KiB of a plane.
                uint32_t at = (counter * g.address_step) & 0xFFFF;
                row[4 * c + 0] = planes[0][at];
                row[4 * c + 1] = planes[1][at];
                row[4 * c + 2] = planes[2][at];
                row[4 * c + 3] = planes[3][at];
            }
        }
        if (!compare || std::memcmp(to, aside, g.width) == 0) continue;
        std::memcpy(to, aside, g.width);
        out.changed_rows.push_back(y);
    }
}

void frame_to_xrgb(const Frame& frame, uint32_t* out, size_t pitch) {
    frame_to_host(frame, host_colours(frame.palette, xrgb_order), out, pitch);
}

} // namespace pc
