// The VGA's ports and registers by the names platform/vga.h gives them, as
// text: what an inspector or a log shows a person.
#pragma once
#include <cstdint>

namespace pc::vga {

// "seq_index", "crtc_data", ...; null for a port the adapter does not answer.
const char* port_name(uint16_t port);

// Register `index` of the file a port belongs to: either port of an
// index/data pair, or the attribute port. Null when the index names no
// register of that file.
const char* register_name(uint16_t file_port, unsigned index);

} // namespace pc::vga
