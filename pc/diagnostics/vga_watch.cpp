#include "pc/diagnostics/vga_watch.h"

#include <cstring>
#include <numeric>

#include "pc/machine/machine.h"
#include "platform/vga_modes.h"

namespace pc {

namespace {

// What makes the pages' layout: the rows, their pitch and the address step.
uint64_t shape_of(const ScanoutGeometry& g) {
    return uint64_t(g.height) << 32 | uint64_t(g.row_pitch) << 8 | g.address_step;
}

} // namespace

double VgaSnapshot::line_rate_hz() const {
    return timing.dots_per_line ? double(timing.dot_clock_hz) / double(timing.dots_per_line) : 0;
}

VgaWatch::VgaWatch(Machine& machine) : machine_(machine) {
    machine_.add_port_observer(*this);
}

VgaWatch::~VgaWatch() {
    machine_.remove_port_observer(*this);
}

void VgaWatch::frame_started(uint32_t number) {
    writes_.frame_started(number);
    const uint32_t start = machine_.displayed_start();
    if (!shown_start_ || *shown_start_ != start) {
        // Looked at only when the start moves: at a flip, not every frame.
        const uint64_t shape = shape_of(ScanoutGeometry::from(machine_.vga()));
        if (shape != starts_shape_) starts_divisor_ = 0;
        starts_shape_ = shape;
        starts_divisor_ = std::gcd(starts_divisor_, start);
    }
    if (shown_start_ && *shown_start_ != start) previous_start_ = shown_start_;
    shown_start_ = start;
}

namespace {

// The page an address starts, if it starts one.
std::optional<uint32_t> page_at(uint32_t plane_offset, uint32_t page_bytes, uint32_t pages) {
    if (page_bytes == 0 || plane_offset % page_bytes != 0) return std::nullopt;
    const uint32_t page = plane_offset / page_bytes;
    if (page >= pages) return std::nullopt;
    return page;
}

// The tweaked mode the VGA is in, when its registers are one's: unchained,
// with that mode's clock and CRTC settings. A program may move the start
// address and the palette as it likes; these it sets once, with the mode.
const vga::TweakedMode* tweaked_mode_of(const Vga& vga) {
    if (vga.sequencer(vga::seq::memory_mode) & vga::seq::chain4) return nullptr;
    for (const vga::TweakedMode& mode : vga::tweaked_modes) {
        if (vga.misc_output() != mode.misc) continue;
        bool same = true;
        for (const vga::CrtcSetting& r : mode.crtc) same = same && vga.crtc(r.index) == r.value;
        if (same) return &mode;
    }
    return nullptr;
}

// The page a plane address starts among a tweaked mode's pages: the first
// of them there (mode 1's page 3 is its page 0).
std::optional<uint32_t> page_at(uint32_t plane_offset, const vga::TweakedMode& mode) {
    for (uint32_t page = 0; page < mode.page_starts.size(); ++page)
        if (mode.page_starts[page] == plane_offset) return page;
    return std::nullopt;
}

// How many different pages a tweaked mode lays out.
uint32_t distinct_pages(const vga::TweakedMode& mode) {
    uint32_t count = 0;
    for (uint32_t page = 0; page < mode.page_starts.size(); ++page)
        if (page_at(mode.page_starts[page], mode) == page) ++count;
    return count;
}

} // namespace

VgaSnapshot VgaWatch::snapshot() const {
    Machine& m = machine_;
    const Vga& vga = m.vga();
    VgaSnapshot s;
    s.frame = m.frame_number();
    s.time = m.clock().now();
    const Beam& beam = m.running_beam();
    s.beam_line = beam.line_at(s.time);
    s.in_retrace = beam.in_retrace(s.time);
    s.video_mode = m.video_mode();

    s.misc_output = vga.misc_output();
    for (uint8_t i = 0; i < s.sequencer.size(); ++i) s.sequencer[i] = vga.sequencer(i);
    for (uint8_t i = 0; i < s.graphics.size(); ++i) s.graphics[i] = vga.graphics(i);
    for (uint8_t i = 0; i < s.crtc.size(); ++i) s.crtc[i] = vga.crtc(i);
    for (uint8_t i = 0; i < s.attribute.size(); ++i) s.attribute[i] = vga.attribute(i);

    s.fields = decode_crtc(vga);
    s.geometry = ScanoutGeometry::from(vga);
    s.timing = CrtcTiming::from(s.fields);

    // Addresses count in units of the address step; the planes in bytes.
    const uint32_t step = s.fields.address_step ? s.fields.address_step : 1;
    s.latched_start = m.displayed_start();
    s.page_bytes = s.geometry.height * s.fields.row_pitch * step;
    if (shape_of(s.geometry) == starts_shape_ && uint64_t(starts_divisor_) * step > s.page_bytes &&
        uint64_t(starts_divisor_) * step <= Vga::plane_size)
        s.page_bytes = starts_divisor_ * step;
    if (s.page_bytes > Vga::plane_size) s.page_bytes = 0;
    s.page_count = s.page_bytes ? Vga::plane_size / s.page_bytes : 0;
    // In a tweaked mode the pages are the ones a program of that mode flips
    // between, numbered as it numbers them, whatever it has shown so far.
    const vga::TweakedMode* mode = tweaked_mode_of(vga);
    if (mode) {
        s.page_bytes = uint32_t(mode->width) * mode->height / 4;
        s.page_count = distinct_pages(*mode);
    }
    auto page_of = [&](uint32_t start) {
        const uint32_t offset = (start * step) & (Vga::plane_size - 1);
        return mode ? page_at(offset, *mode) : page_at(offset, s.page_bytes, s.page_count);
    };
    s.displayed_page = page_of(s.latched_start);
    if (previous_start_ && shown_start_ && *shown_start_ == s.latched_start)
        s.drawn_page = page_of(*previous_start_);
    if (s.drawn_page == s.displayed_page) s.drawn_page.reset();

    const uint32_t row_bytes = s.fields.row_pitch * step;
    s.plane_row_bytes = row_bytes > 0 && row_bytes <= Vga::plane_size ? row_bytes : 80;

    s.dac = vga.dac();
    s.planes.resize(size_t(4) * Vga::plane_size);
    for (int p = 0; p < 4; ++p)
        std::memcpy(s.planes.data() + size_t(p) * Vga::plane_size, vga.plane(p), Vga::plane_size);
    if (writes_.has_last_frame()) s.writes = writes_.last_frame();
    return s;
}

} // namespace pc
