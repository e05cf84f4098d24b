// The snapshot as JSON, written by hand: a fixed shape, numbers and names
// only, the same text from the Linux build and the browser build.
#include <cinttypes>
#include <cstdio>

#include "pc/devices/keyboard_controller.h"
#include "pc/devices/pic.h"
#include "pc/devices/vga/register_names.h"
#include "pc/diagnostics/vga_watch.h"

namespace pc {

namespace {

using namespace vga;

// Turns one VgaSnapshot into the text of a single JSON object, in one pass and without reading the
// machine. snapshot_json takes the sections in a fixed order, and the helpers write the shapes
// that recur: a register file, a port with its register, a frame's writes. All of them append to
// one Json writer, which checks nothing, so calls must come in document order and each open needs
// its matching close. Port names come from the VGA's own table first, then from the few keyboard
// and interrupt controller ports listed here; an unknown port gets null.
const char* any_port_name(uint16_t port) {
    if (const char* name = port_name(port)) return name;
    switch (port) {
    case Pic::command_port: return "pic_command";
    case Pic::mask_port: return "pic_mask";
    case KeyboardController::data_port: return "keyboard_data";
    case KeyboardController::port_b_port: return "system_control_b";
    case KeyboardController::status_port: return "keyboard_command";
    default: return nullptr;
    }
}

// Appends JSON to a string. Members are written as `key(...)` then a value;
// the commas come by themselves.
class Json {
  public:
    std::string text;

    // The comma goes before the bracket, because the container is itself an element of its parent;
    // the first member inside then needs none.
    Json& open(char bracket) {
        comma();
        text += bracket;
        first_ = true;
        return *this;
    }
    // Clears first_ even for an empty container, since the parent now holds an element: an empty
    // "groups" followed by "log" gives "groups":[],"log":[.
    Json& close(char bracket) {
        text += bracket;
        first_ = false;
        return *this;
    }
    Json& key(const char* name) {
        comma();
        text += '"';
        text += name;
        text += "\":";
        first_ = true; // the value follows without a comma
        return *this;
    }
    // Widening to 64 bits makes a uint8_t register print as digits, not as a character. A negative
    // value would wrap to a huge one, so times go through signed_number.
    Json& number(uint64_t v) { return raw(std::to_string(v)); }
    Json& signed_number(int64_t v) { return raw(std::to_string(v)); }
    // A NaN or an infinity would print as a word that is no JSON number, so callers pass 0 when a
    // divisor is 0.
    Json& decimal(double v, int places) {
        char b[64];
        std::snprintf(b, sizeof b, "%.*f", places, v);
        return raw(b);
    }
    Json& boolean(bool v) { return raw(v ? "true" : "false"); }
    Json& null() { return raw("null"); }
    // Only names of our own: no character needs escaping.
    Json& string(const char* s) {
        if (!s) return null();
        comma();
        text += '"';
        text += s;
        text += '"';
        return *this;
    }
    // Tests whether a value is present, not what it is: page 0 is written as 0, no page as null.
    template <typename T> Json& optional(const std::optional<T>& v) {
        return v ? number(*v) : null();
    }

  private:
    Json& raw(const std::string& s) {
        comma();
        text += s;
        return *this;
    }
    void comma() {
        if (!first_) text += ',';
        first_ = false;
    }
    // One flag serves every depth without a stack: open and key set it, and anything written
    // clears it.
    bool first_ = true;
};

// N comes from the array, so a register file is written whole. register_name must know every index
// below N, because key, unlike string, does not accept a null name.
template <size_t N>
void registers(Json& j, uint16_t data_port, const std::array<uint8_t, N>& values) {
    j.key("registers").open('{');
    for (size_t i = 0; i < N; ++i) j.key(register_name(data_port, unsigned(i))).number(values[i]);
    j.close('}');
}

// A negative index means the write has no register. Both members are still written, as null, so
// each entry has the same shape, and the test comes before the index is made unsigned.
void port_and_register(Json& j, uint16_t port, int16_t index) {
    j.key("port").number(port).key("port_name").string(any_port_name(port));
    if (index < 0) {
        j.key("register").null().key("register_name").null();
    } else {
        j.key("register").number(uint64_t(index));
        j.key("register_name").string(register_name(port, unsigned(index)));
    }
}

// A frame without writes gives empty arrays; null is kept for a snapshot that has no frame record.
void port_writes(Json& j, const PortWriteLog::FrameRecord& f) {
    j.open('{');
    j.key("frame").number(f.frame).key("whole").boolean(f.whole);
    j.key("writes").number(f.writes).key("uncounted").number(f.uncounted);
    j.key("groups").open('[');
    for (size_t i = 0; i < f.group_count; ++i) {
        const PortWriteLog::Group& g = f.groups[i];
        j.open('{');
        port_and_register(j, g.port, g.register_index);
        j.key("count").number(g.count).key("last_value").number(g.last_value);
        j.close('}');
    }
    j.close(']');
    j.key("log").open('[');
    for (size_t i = 0; i < f.log_size(); ++i) {
        const PortWrite& w = f.log_entry(i);
        j.open('{');
        j.key("time_ps").signed_number(w.time);
        port_and_register(j, w.port, w.register_index);
        j.key("value").number(w.value);
        j.close('}');
    }
    j.close(']');
    j.close('}');
}

} // namespace

std::string snapshot_json(const VgaSnapshot& s) {
    Json j;
    j.open('{');
    j.key("frame").number(s.frame);
    j.key("time_ps").signed_number(s.time);
    j.key("beam_line").number(s.beam_line).key("in_retrace").boolean(s.in_retrace);
    j.key("video_mode").number(s.video_mode);

    const uint8_t misc_value = s.misc_output;
    j.key("misc_output").open('{');
    j.key("value").number(misc_value);
    // Masked, then shifted down to a small number: 0x67 keeps 0x04 and gives 1.
    j.key("clock_select").number((misc_value & misc::clock_select) >> misc::clock_select_shift);
    j.key("colour_io").boolean(misc_value & misc::colour_io);
    j.key("hsync_negative").boolean(misc_value & misc::hsync_negative);
    j.key("vsync_negative").boolean(misc_value & misc::vsync_negative);
    j.close('}');

    const uint8_t clocking = s.sequencer[seq::clocking_mode];
    const uint8_t memory = s.sequencer[seq::memory_mode];
    j.key("sequencer").open('{');
    registers(j, port::seq_data, s.sequencer);
    // The raw register is already among the registers above; here only the plane bits remain.
    j.key("map_mask").number(s.sequencer[seq::map_mask] & seq::all_planes);
    j.key("chain4").boolean(memory & seq::chain4);
    j.key("odd_even_off").boolean(memory & seq::odd_even_off);
    j.key("dot_clock_halved").boolean(clocking & seq::dot_clock_halved);
    j.key("screen_off").boolean(clocking & seq::screen_off);
    j.close('}');

    j.key("graphics").open('{');
    registers(j, port::gc_data, s.graphics);
    j.key("read_map_select").number(s.graphics[gc::read_map_select] & gc::plane_bits);
    j.key("shift_256").boolean(s.graphics[gc::graphics_mode] & gc::shift_256);
    j.key("graphics_mode").boolean(s.graphics[gc::misc] & gc::graphics);
    j.close('}');

    const CrtcFields& f = s.fields;
    j.key("crtc").open('{');
    registers(j, port::crtc_data, s.crtc);
    j.key("write_protect_0_7").boolean(s.crtc[crtc::vertical_retrace_end] & crtc::protect_0_7);
    j.key("decoded").open('{');
    j.key("dot_clock_hz").number(f.dot_clock_hz);
    j.key("character_width").number(f.character_width);
    j.key("dots_per_line").number(f.dots_per_line);
    j.key("display_clocks").number(f.display_clocks);
    j.key("total_lines").number(f.total_lines);
    j.key("display_lines").number(f.display_lines);
    j.key("retrace_start").number(f.retrace_start);
    j.key("retrace_end").number(f.retrace_end);
    j.key("double_scan").boolean(f.double_scan);
    j.key("lines_per_row").number(f.lines_per_row);
    j.key("address_step").number(f.address_step);
    j.key("row_pitch").number(f.row_pitch);
    j.key("start_address").number(f.start_address);
    j.close('}');
    j.close('}');

    j.key("attribute").open('{');
    registers(j, port::attribute, s.attribute);
    j.close('}');

    j.key("timing").open('{');
    // Written with three decimals: 25175000 Hz over 800 dots gives 31468.750.
    j.key("line_rate_hz").decimal(s.line_rate_hz(), 3);
    // Dots and lines can be 0 when the CRTC holds no usable mode; 0.000 then stands for no rate.
    // The period below depends on the dot clock instead, so it has its own test.
    j.key("refresh_hz")
        .decimal(s.timing.dots_per_line && s.timing.total_lines ? s.timing.refresh_hz() : 0.0, 3);
    j.key("frame_period_ps").signed_number(s.timing.dot_clock_hz ? s.timing.frame_period() : 0);
    j.key("visible_width").number(s.geometry.width);
    j.key("visible_height").number(s.geometry.height);
    j.key("colour256").boolean(s.geometry.colour256);
    j.close('}');

    j.key("pages").open('{');
    j.key("latched_start").number(s.latched_start);
    j.key("page_bytes").number(s.page_bytes);
    j.key("count").number(s.page_count);
    // Null when the latched start address begins no page; the drawn page is also null when it
    // would equal the displayed one.
    j.key("displayed").optional(s.displayed_page);
    j.key("drawn").optional(s.drawn_page);
    j.close('}');

    j.key("planes").open('{');
    // plane_rows divides by plane_row_bytes, which is 0 in a default-made snapshot;
    // VgaWatch::snapshot sets it to 80 when the CRTC gives no usable pitch.
    j.key("row_bytes").number(s.plane_row_bytes).key("rows").number(s.plane_rows());
    j.close('}');

    j.key("dac").open('[');
    // The array is flat, three bytes to an entry, so its size is a multiple of 3 and i + 2 stays
    // inside. The 6-bit values go out unscaled, 0 to 63.
    for (size_t i = 0; i < s.dac.size(); i += 3) {
        j.open('[');
        j.number(s.dac[i]).number(s.dac[i + 1]).number(s.dac[i + 2]);
        j.close(']');
    }
    j.close(']');

    // The key is written in either case, so a reader finds the member even when no frame was
    // recorded.
    j.key("port_writes");
    if (s.writes)
        port_writes(j, *s.writes);
    else
        j.null();
    j.close('}');
    return j.text;
}

} // namespace pc
