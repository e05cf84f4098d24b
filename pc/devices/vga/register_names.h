// The VGA's ports and registers by the names platform/vga.h gives them, as
// text: what an inspector or a log shows a person.
#pragma once
#include <cstdint>
#include <string>

namespace pc::vga {

// "seq_index", "crtc_data", ...; null for a port the adapter does not answer.
const char* port_name(uint16_t port);

// Register `index` of the file a port belongs to: either port of an
// index/data pair, or the attribute port. Null when the index names no
// register of that file.
const char* register_name(uint16_t file_port, unsigned index);

// The same names for the port trace, where an index the adapter does not
// have is named by its number ("index_1F").
std::string sequencer_name(uint8_t index);
std::string graphics_name(uint8_t index);
std::string crtc_name(uint8_t index);
std::string attribute_name(uint8_t index);

// The component of a DAC entry a data access reaches: "red", "green", "blue".
const char* dac_component_name(uint8_t component);

} // namespace pc::vga
