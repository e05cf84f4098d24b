// KORVEL_BREAK on the machine's side: each byte written, once its device has
// taken it, is held against the conditions; the first that names it holds
// the program there, in its front end, with a snapshot of that moment.
#include "pc/core/write_breaks.h"
#include "pc/diagnostics/port_trace.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {

namespace vport = vga::port;

// Whether the byte `v` written to `port`, the adapter's indexes having stood
// as `before`, is what `b` names. `dac` is the DAC after the write.
bool names(const WriteBreak& b, uint16_t port, uint8_t v, const Vga::Selection& before,
           const std::array<uint8_t, vga::dac::entries * 3>& dac) {
    if (port != b.port) return false;
    switch (b.kind) {
    case WriteBreak::Kind::port: return !b.value || *b.value == v;
    case WriteBreak::Kind::attribute_index:
        return !before.attr_expects_data && (!b.value || *b.value == v);
    case WriteBreak::Kind::register_in_file: {
        uint8_t index = 0;
        switch (port) {
        case vport::seq_data: index = before.seq; break;
        case vport::gc_data: index = before.gc; break;
        case vport::crtc_data: index = before.crtc; break;
        case vport::attribute:
            // An index write goes by the same port: only data counts.
            if (!before.attr_expects_data) return false;
            index = uint8_t(before.attr & vga::attr::index_bits);
            break;
        default: return false;
        }
        return index == b.index && (!b.value || *b.value == v);
    }
    case WriteBreak::Kind::dac_entry: {
        // The entry is whole at its third byte.
        if (before.dac_write_entry != b.dac_entry || before.dac_write_component != 2) return false;
        if (!b.value) return true;
        const size_t at = size_t(b.dac_entry) * 3;
        const uint32_t colour = uint32_t(dac[at]) << 16 | uint32_t(dac[at + 1]) << 8 | dac[at + 2];
        return colour == *b.value;
    }
    }
    return false;
}

} // namespace

void Machine::check_breaks(uint16_t port, uint8_t v, const Vga::Selection& before) {
    for (const WriteBreak& b : breaks_) {
        if (!names(b, port, v, before, board_.vga().dac())) continue;
        BreakHit hit;
        hit.condition = b.text;
        hit.write = describe_access(PortAccess::Kind::out, 8, port, v, before);
        hit.port = port;
        hit.value = v;
        hit.frame = frame_number();
        hit.line = timebase_.beam_line();
        hit.time = clock().now();
        if (front_end_) front_end_->held_at_break(hit, break_view_->snapshot());
        return;
    }
}

} // namespace pc
