// The VGA's registers by the names of vga_registers.h, as text: what the
// machine's port trace prints and what tests that read a trace compare.
#pragma once
#include <cstdint>
#include <string>

namespace pc::vga {

// "map_mask" for sequencer index 2, and so on; an index the adapter does not
// have is named by its number ("index_1F").
std::string sequencer_name(uint8_t index);
std::string graphics_name(uint8_t index);
std::string crtc_name(uint8_t index);
// The 0x00-0x0F palette registers are "palette_0" to "palette_15".
std::string attribute_name(uint8_t index);

// The component of a DAC entry a data access reaches: "red", "green", "blue".
const char* dac_component_name(uint8_t component);

} // namespace pc::vga
