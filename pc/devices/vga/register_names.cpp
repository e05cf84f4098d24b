/*
 * Turns a VGA port number, or a register file's port and an index, into the name a person reads; a
 * port it does not know gives nullptr, which callers must check for.
 */
#include "pc/devices/vga/register_names.h"

#include "pc/core/trace_names.h"
#include "platform/vga.h"

namespace pc::vga {

const char* port_name(uint16_t p) {
    switch (p) {
// Two list entries with equal port constants would not compile, being duplicate case labels.
#define KORVEL_VGA_PORT_NAME(name, number)                                                         \
    case port::name: return #name;
        KORVEL_VGA_PORT_LIST(KORVEL_VGA_PORT_NAME)
#undef KORVEL_VGA_PORT_NAME
    default: return nullptr;
    }
}

// The names are the trace's, one table for every place a person reads them.
const char* register_name(uint16_t file_port, unsigned index) {
    using trace_names::File;
    switch (file_port) {
    case port::seq_index:
    case port::seq_data: return trace_names::file_register(File::seq, index);
    case port::gc_index:
    case port::gc_data: return trace_names::file_register(File::gc, index);
    case port::crtc_index:
    case port::crtc_data: return trace_names::file_register(File::crtc, index);
    case port::attribute: return trace_names::file_register(File::attr, index);
    default: return nullptr;
    }
}

} // namespace pc::vga
