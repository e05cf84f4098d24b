// The names the port trace gives what an access reaches, in one table for
// everything that speaks them: the trace writes them
// (diagnostics/port_trace), KORVEL_BREAK names a write by them
// (write_breaks) and KORVEL_TRACE_FILTER picks accesses by their beginnings
// (settings). A name the trace can write is therefore a name the filter and
// a break take, and a name neither knows is one the trace never writes.
//
// A register of an indexed file is "file.register" ("crtc.offset"), from the
// file's list in platform/vga.h; an index the file does not have is
// "file.index_1F". A register at a port of its own has a name of its own
// ("misc_output", "pic.mask"), which may differ for a read and a write of
// one port ("dac.state" and "dac.read_index" at 3C7). A DAC data byte is
// "dac[7].green", and a port nothing answers "port_0080".
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pc::trace_names {

// The indexed register files, by the prefix of their names.
enum class File : uint8_t { seq, gc, crtc, attr };

// "seq", "gc", "crtc", "attr".
const char* file_prefix(File file);

// The name of register `index` of `file` without its prefix ("map_mask"),
// or null for an index the file does not have.
const char* file_register(File file, unsigned index);

// "file.register" for register `index` of `file`, "file.index_1F" for an
// index it does not have.
std::string register_name(File file, uint8_t index);

// The component of a DAC entry a data access reaches: "red", "green",
// "blue" (and "?" for none).
const char* dac_component(uint8_t component);

// A name of the table: a register of a file, or what an access to a port of
// its own reaches.
struct Name {
    std::string name; // as the trace writes it: "seq.map_mask", "dac.write_index"
    uint16_t port;    // the data port of a file (3C0 for the attribute controller), or the port
    std::optional<File> file;
    uint8_t index = 0; // in `file`
    bool read = true, written = true;
};

// Every name the table holds: each file's registers and index port, each
// port of its own. The numbered names (dac[N].red, file.index_NN, port_NNNN)
// are forms, not entries.
std::span<const Name> all();

// What an access to `port` reaches when the port is one of its own (neither
// a file's index or data port nor the DAC's data port): null when it has no
// name, which the trace writes as "port_XXXX".
const char* own_port(uint16_t port, bool read);

// Whether `text` is the beginning of a name the trace writes, numbered
// forms included ("crtc.start_address", "dac[7]", "port_00", "pic"), or of
// "call", the service calls.
bool begins_a_name(std::string_view text);

// The table's name nearest `text` by edits of single characters (among
// those written, when `written_only`).
std::string nearest(std::string_view text, bool written_only = false);

} // namespace pc::trace_names
