#include "pc/devices/vga/crtc_decode.h"

#include "pc/devices/vga/vga.h"

namespace pc {

using namespace vga;

namespace {

// A vertical field: eight bits in its own register, the ninth and tenth in
// the overflow register.
uint32_t ten_bits(const Vga& v, crtc::Index low, uint8_t bit8, uint8_t bit9) {
    const uint8_t overflow = v.crtc(crtc::overflow);
    return uint32_t(v.crtc(low)) | ((overflow & bit8) ? 0x100u : 0u) |
           ((overflow & bit9) ? 0x200u : 0u);
}

} // namespace

CrtcFields decode_crtc(const Vga& v) {
    CrtcFields f;
    // The external clock selections have no crystal here and run on the first.
    const unsigned clock = (v.misc_output() & misc::clock_select) >> misc::clock_select_shift;
    f.dot_clock_hz = clock == misc::clock_28mhz ? 28'322'000 : 25'175'000;
    const uint8_t clocking = v.sequencer(seq::clocking_mode);
    if (clocking & seq::dot_clock_halved) f.dot_clock_hz /= 2;
    f.character_width = (clocking & seq::eight_dot_characters) ? 8 : 9;
    f.dots_per_line = (uint32_t(v.crtc(crtc::horizontal_total)) + 5) * f.character_width;
    f.display_clocks = uint32_t(v.crtc(crtc::horizontal_display_end)) + 1;

    f.total_lines =
        ten_bits(v, crtc::vertical_total, crtc::vertical_total_bit8, crtc::vertical_total_bit9) + 2;
    f.display_lines = ten_bits(v, crtc::vertical_display_end, crtc::vertical_display_end_bit8,
                               crtc::vertical_display_end_bit9) +
                      1;
    f.retrace_start = ten_bits(v, crtc::vertical_retrace_start, crtc::vertical_retrace_start_bit8,
                               crtc::vertical_retrace_start_bit9);
    // The retrace ends at the first line after its start whose low four bits
    // match the retrace end field.
    const uint32_t end_bits = v.crtc(crtc::vertical_retrace_end) & crtc::retrace_end_bits;
    uint32_t end = f.retrace_start + 1;
    while ((end & crtc::retrace_end_bits) != end_bits) ++end;
    f.retrace_end = end;

    const uint8_t max_scan = v.crtc(crtc::maximum_scan_line);
    f.double_scan = max_scan & crtc::double_scan;
    f.lines_per_row =
        (uint32_t(max_scan & crtc::scan_lines_less_one) + 1) * (f.double_scan ? 2 : 1);
    // Doubleword mode takes precedence over the byte/word choice.
    if (v.crtc(crtc::underline_location) & crtc::doubleword_mode)
        f.address_step = 4;
    else if (v.crtc(crtc::mode_control) & crtc::byte_mode)
        f.address_step = 1;
    else
        f.address_step = 2;
    f.row_pitch = uint32_t(v.crtc(crtc::offset)) * 2;
    f.start_address =
        uint32_t(v.crtc(crtc::start_address_high)) << 8 | v.crtc(crtc::start_address_low);
    return f;
}

} // namespace pc
