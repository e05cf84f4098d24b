/*
 * Builds the panel's sections in display order from a snapshot, keeping no state between calls.
 * Small formatters turn numbers, optional pages and register bytes into strings, and one template
 * walks each indexed register array, comparing it byte by byte with the earlier snapshot if there
 * is one. A second pass then marks the register a break stopped at by matching row names, so those
 * names serve as keys as well as labels. Logged port writes come last, each placed on a scan line
 * by counting back from the snapshot's beam position.
 */
#include "pc/front_ends/common/vga_panel_rows.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "pc/devices/vga/register_fields.h"
#include "pc/devices/vga/register_names.h"

namespace pc {

namespace {

using vga::RegisterFile;

// `digits` is a minimum width padded with zeros, not a limit: hex(5, 2) gives "05", while
// hex(0x1F, 1) still gives "1F".
std::string hex(unsigned v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

std::string decimal(double v, int places) {
    char b[32];
    std::snprintf(b, sizeof b, "%.*f", places, v);
    return b;
}

// Tests whether a page is present, not its number, so page 0 reads "0" and not "none".
std::string page(const std::optional<uint32_t>& p) {
    return p ? std::to_string(*p) : "none";
}

// "4B  planes=B chain4=0 ...": the value and each field's bits as they stand.
std::string with_fields(RegisterFile file, unsigned index, uint8_t v) {
    std::string text = hex(v, 2);
    for (const vga::RegisterField& f : vga::register_fields(file, index)) {
        // Shifting by the mask's trailing zeros brings the field down to bit 0: 0x4B under mask
        // 0x60 leaves 0x40, and five places down that is 2. A mask needs at least one bit set,
        // since countr_zero of 0 is 32, too far to shift a 32-bit value.
        const unsigned bits = (v & f.mask) >> std::countr_zero(unsigned(f.mask));
        text += "  ";
        text += f.name;
        text += '=';
        text += hex(bits, 1);
    }
    return text;
}

// N comes from the array type, so both snapshots' arrays have the same length and one index serves
// both. A null `before` leaves every row unmarked. The whole byte is compared, so a change in bits
// that no field names still marks the row.
template <size_t N>
InspectorSection register_file(const char* title, const char* prefix, RegisterFile file,
                               uint16_t port, const std::array<uint8_t, N>& now,
                               const std::array<uint8_t, N>* before) {
    InspectorSection s{title, {}};
    for (unsigned i = 0; i < N; ++i) {
        const char* name = vga::register_name(port, i);
        // A register without a name still gets a distinct row name: with prefix "crtc.", index 25
        // becomes "crtc.index_19", the number in hex.
        s.rows.push_back({std::string(prefix) + (name ? name : "index_" + hex(i, 2)),
                          with_fields(file, i, now[i]), before && (*before)[i] != now[i]});
    }
    return s;
}

std::string port_text(uint16_t port) {
    const char* name = vga::port_name(port);
    return hex(port, 4) + (name ? std::string(" ") + name : "");
}

} // namespace

uint32_t scan_line_at(const VgaSnapshot& s, Picoseconds time) {
    const uint64_t total = s.timing.total_lines;
    if (!total || !s.timing.dot_clock_hz || !s.timing.dots_per_line) return 0;
    // Picoseconds per line: 800 dots at 25,175,000 Hz take about 31.8 million.
    const double line_ps = double(s.timing.dots_per_line) * 1e12 / double(s.timing.dot_clock_hz);
    // Lines back from the snapshot's moment. A line's length is no whole
    // number of picoseconds, so a write at the very start of a line lies a
    // rounding before a whole number of lines back: a thousandth of a line
    // (a few hundredths of a microsecond) is taken as none.
    const double back = double(s.time - time) / line_ps;
    const int64_t lines_back = int64_t(std::floor(back + 1e-3));
    int64_t line = (int64_t(s.beam_line) - lines_back) % int64_t(total);
    if (line < 0) line += int64_t(total);
    return uint32_t(line);
}

std::vector<InspectorSection> vga_panel_rows(const VgaSnapshot& s, const VgaSnapshot* before,
                                             const BreakHit* hit) {
    std::vector<InspectorSection> view;

    InspectorSection moment{"Moment", {}};
    // This row exists only while a break holds the program, and is marked whether or not there is
    // an earlier snapshot.
    if (hit)
        moment.rows.push_back({"held at",
                               hit->write + " (" + hit->condition + "), frame " +
                                   std::to_string(hit->frame) + ", scan line " +
                                   std::to_string(hit->line),
                               true});
    moment.rows.push_back({"frame", std::to_string(s.frame)});
    // The time is in picoseconds, so 1e9 of them make a millisecond: 16,683,000,000 shows as
    // "16.683 ms".
    moment.rows.push_back({"time", decimal(double(s.time) / 1e9, 3) + " ms"});
    moment.rows.push_back({"beam line", std::to_string(s.beam_line)});
    moment.rows.push_back({"in retrace", s.in_retrace ? "yes" : "no"});
    moment.rows.push_back({"video mode", hex(s.video_mode, 2)});
    view.push_back(std::move(moment));

    InspectorSection timing{"Timing", {}};
    timing.rows.push_back({"dot clock", std::to_string(s.fields.dot_clock_hz) + " Hz"});
    timing.rows.push_back({"dots per line", std::to_string(s.fields.dots_per_line)});
    timing.rows.push_back({"lines", std::to_string(s.fields.total_lines) + " (display " +
                                        std::to_string(s.fields.display_lines) + ", retrace " +
                                        std::to_string(s.fields.retrace_start) + "-" +
                                        std::to_string(s.fields.retrace_end) + ")"});
    // As the snapshot's line_rate_hz, which the window module does not carry.
    const double line_rate =
        s.timing.dots_per_line ? double(s.timing.dot_clock_hz) / double(s.timing.dots_per_line) : 0;
    // 25,175,000 Hz over 800 dots shows as "31468.750 Hz"; with no dots per line it shows as
    // "0.000 Hz".
    timing.rows.push_back({"line rate", decimal(line_rate, 3) + " Hz"});
    // refresh_hz() is called only when both counts are nonzero; otherwise the row reads 0.000 Hz.
    timing.rows.push_back(
        {"refresh",
         decimal(s.timing.dots_per_line && s.timing.total_lines ? s.timing.refresh_hz() : 0.0, 3) +
             " Hz"});
    timing.rows.push_back({"picture", std::to_string(s.geometry.width) + " x " +
                                          std::to_string(s.geometry.height) +
                                          (s.geometry.colour256 ? ", 256 colours" : "")});
    timing.rows.push_back({"double scan", s.fields.double_scan ? "on" : "off"});
    timing.rows.push_back({"row pitch", std::to_string(s.fields.row_pitch) + " x " +
                                            std::to_string(s.fields.address_step)});
    view.push_back(std::move(timing));

    InspectorSection pages{"Pages", {}};
    // The one row of this section that is compared with the earlier snapshot.
    pages.rows.push_back({"latched start", hex(s.latched_start, 4),
                          before && before->latched_start != s.latched_start});
    pages.rows.push_back({"page bytes", std::to_string(s.page_bytes)});
    pages.rows.push_back({"pages", std::to_string(s.page_count)});
    pages.rows.push_back({"displayed", page(s.displayed_page)});
    pages.rows.push_back({"drawn", page(s.drawn_page)});
    view.push_back(std::move(pages));

    const std::array<uint8_t, 1> misc{s.misc_output};
    // Stays zero without an earlier snapshot, but is not compared then: the test below checks
    // `before` first.
    std::array<uint8_t, 1> misc_before{};
    if (before) misc_before[0] = before->misc_output;
    InspectorSection m{"Miscellaneous output", {}};
    m.rows.push_back({"misc_output", with_fields(RegisterFile::misc_output, 0, misc[0]),
                      before && misc_before[0] != misc[0]});
    view.push_back(std::move(m));
    view.push_back(register_file("Sequencer", "seq.", RegisterFile::sequencer, vga::port::seq_data,
                                 s.sequencer, before ? &before->sequencer : nullptr));
    view.push_back(register_file("Graphics controller", "gc.", RegisterFile::graphics,
                                 vga::port::gc_data, s.graphics,
                                 before ? &before->graphics : nullptr));
    view.push_back(register_file("CRT controller", "crtc.", RegisterFile::crtc,
                                 vga::port::crtc_data, s.crtc, before ? &before->crtc : nullptr));
    view.push_back(register_file("Attribute controller", "attr.", RegisterFile::attribute,
                                 vga::port::attribute, s.attribute,
                                 before ? &before->attribute : nullptr));
    // Adds to the marks made by comparison and clears none. rfind from position 0 matches at the
    // start alone, and the "=" makes the whole name count: a write beginning "gc.index_0A=" marks
    // the row "gc.index_0A", while a row whose name is just the start of a longer one stays as it
    // was. The port writes are appended after this pass, so it does not touch them.
    if (hit)
        for (InspectorSection& section : view)
            for (InspectorRow& row : section.rows)
                if (hit->write.rfind(row.name + "=", 0) == 0) row.changed = true;

    InspectorSection writes{"Port writes of the last frame", {}};
    if (s.writes) {
        const PortWriteLog::FrameRecord& f = *s.writes;
        writes.rows.push_back({"frame", std::to_string(f.frame) + (f.whole ? "" : " (in part)")});
        writes.rows.push_back({"writes", std::to_string(f.writes)});
        for (size_t i = 0; i < f.group_count; ++i) {
            const PortWriteLog::Group& g = f.groups[i];
            // A negative index means the write has no indexed register. It must be caught before
            // the cast to unsigned, which would turn -1 into a huge index.
            const char* reg = g.register_index < 0
                                  ? nullptr
                                  : vga::register_name(g.port, unsigned(g.register_index));
            writes.rows.push_back({port_text(g.port) + (reg ? std::string(" ") + reg : ""),
                                   std::to_string(g.count) + " x, last " + hex(g.last_value, 2)});
        }
        for (size_t i = 0; i < f.log_size(); ++i) {
            const PortWrite& w = f.log_entry(i);
            const char* reg = w.register_index < 0
                                  ? nullptr
                                  : vga::register_name(w.port, unsigned(w.register_index));
            // Here the time is in microseconds, 1e6 picoseconds each, so 5,250,000 shows as "5.250
            // us".
            writes.rows.push_back(
                {"line " + std::to_string(scan_line_at(s, w.time)) + "  " +
                     decimal(double(w.time) / 1e6, 3) + " us",
                 port_text(w.port) + (reg ? std::string(" ") + reg : "") + "=" + hex(w.value, 2)});
        }
    } else {
        writes.rows.push_back({"frame", "not watched yet"});
    }
    view.push_back(std::move(writes));
    return view;
}

} // namespace pc
