// KORVEL_BREAK: the port writes a run stops at, each named as the port trace
// names what it reaches: a register ("crtc.start_address_high",
// "seq.map_mask", "misc_output", "dac.write_index"), a port by its number in
// hex ("3C9"), or a DAC entry ("dac[7]", met when its third byte is written
// and the colour is whole). A value after "=" (hex: "seq.map_mask=0F", a
// DAC entry's colour as six digits "dac[7]=3F0000") narrows it to writes of
// that value. The names are the trace's own table (core/trace_names), so a
// name the trace can show for a write is a name a break takes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct WriteBreak {
    // attribute_index: the attribute controller's index, written at the port
    // its data is written at, told apart by the flip-flop.
    enum class Kind : uint8_t { port, register_in_file, attribute_index, dac_entry };
    Kind kind = Kind::port;
    // The port written: the data port of a register file (0x3C0 for the
    // attribute controller), the port of a register of its own, or the port
    // itself.
    uint16_t port = 0;
    // Of a register file: the index written.
    uint8_t index = 0;
    // Of a DAC entry.
    uint8_t dac_entry = 0;
    // The value written (a DAC entry's colour as 0xRRGGBB, 6-bit each).
    std::optional<uint32_t> value;
    // As the setting gave it, for the line that says where the run stopped.
    std::string text;
};

// The conditions of a KORVEL_BREAK value, separated by "," or ";". Empty
// `error` on success; else why not ("condition 2: ..."), naming the nearest
// known name for a name that is none.
std::vector<WriteBreak> parse_write_breaks(std::string_view text, std::string& error);

} // namespace pc
