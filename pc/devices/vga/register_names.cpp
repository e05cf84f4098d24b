/*
 * Turns VGA port numbers and register indexes into text, with one table per register file indexed
 * directly by register number. register_name yields null for an index past the table's end, so a
 * caller can tell that nothing is there, while the functions returning std::string put the number
 * in place of the missing name. The plain pointers refer to string literals, so they stay valid
 * for the program's life and nobody frees them.
 */
#include "pc/devices/vga/register_names.h"

#include <cstdio>
#include <iterator>

#include "pc/devices/vga/vga_registers.h"

namespace pc::vga {

namespace {

// In the order of each file's index enumeration.
constexpr const char* sequencer_names[] = {"reset", "clocking_mode", "map_mask", "character_map",
                                           "memory_mode"};
// The enumeration's last enumerator, count, equals the number of registers, so a register added
// there without a name here stops the build. Two names in the wrong order would still pass.
static_assert(std::size(sequencer_names) == seq::count);

constexpr const char* graphics_names[] = {"set_reset",   "enable_set_reset", "colour_compare",
                                          "data_rotate", "read_map_select",  "graphics_mode",
                                          "misc",        "colour_dont_care", "bit_mask"};
static_assert(std::size(graphics_names) == gc::count);

constexpr const char* crtc_names[] = {"horizontal_total",
                                      "horizontal_display_end",
                                      "start_horizontal_blanking",
                                      "end_horizontal_blanking",
                                      "start_horizontal_retrace",
                                      "end_horizontal_retrace",
                                      "vertical_total",
                                      "overflow",
                                      "preset_row_scan",
                                      "maximum_scan_line",
                                      "cursor_start",
                                      "cursor_end",
                                      "start_address_high",
                                      "start_address_low",
                                      "cursor_location_high",
                                      "cursor_location_low",
                                      "vertical_retrace_start",
                                      "vertical_retrace_end",
                                      "vertical_display_end",
                                      "offset",
                                      "underline_location",
                                      "start_vertical_blanking",
                                      "end_vertical_blanking",
                                      "mode_control",
                                      "line_compare"};
static_assert(std::size(crtc_names) == crtc::count);

// The enumeration names just the first and last palette register, but the table needs all sixteen
// spelled out so that mode_control lands at index 0x10.
constexpr const char* attribute_names[] = {
    "palette_0",    "palette_1",       "palette_2",           "palette_3",
    "palette_4",    "palette_5",       "palette_6",           "palette_7",
    "palette_8",    "palette_9",       "palette_10",          "palette_11",
    "palette_12",   "palette_13",      "palette_14",          "palette_15",
    "mode_control", "overscan_colour", "colour_plane_enable", "horizontal_pel_panning",
    "colour_select"};
static_assert(std::size(attribute_names) == attr::count);

// N is deduced from the array argument, so the bound follows the table: sequencer_names has five
// entries, index 4 gives memory_mode and 5 gives null.
template <size_t N> const char* name_at(const char* const (&names)[N], unsigned index) {
    return index < N ? names[index] : nullptr;
}

// The fallback needs nine bytes, six for index_, two hex digits and the terminator, so it fits in
// text; the return copies it into the string before the buffer goes away.
std::string name_or_number(const char* name, uint8_t index) {
    if (name) return name;
    char text[12];
    std::snprintf(text, sizeof text, "index_%02X", unsigned(index));
    return text;
}

} // namespace

const char* port_name(uint16_t p) {
    switch (p) {
    case port::attribute: return "attribute";
    case port::attribute_read: return "attribute_read";
    case port::misc_output: return "misc_output";
    case port::seq_index: return "seq_index";
    case port::seq_data: return "seq_data";
    case port::dac_pel_mask: return "dac_pel_mask";
    case port::dac_read_index: return "dac_read_index";
    case port::dac_write_index: return "dac_write_index";
    case port::dac_data: return "dac_data";
    case port::misc_output_read: return "misc_output_read";
    case port::gc_index: return "gc_index";
    case port::gc_data: return "gc_data";
    case port::crtc_index: return "crtc_index";
    case port::crtc_data: return "crtc_data";
    case port::input_status_1: return "input_status_1";
    default: return nullptr;
    }
}

// A port outside the four register files gives null whatever the index. A negative int passed as
// index turns into a huge unsigned value and also gives null.
const char* register_name(uint16_t file_port, unsigned index) {
    switch (file_port) {
    case port::seq_index:
    case port::seq_data: return name_at(sequencer_names, index);
    case port::gc_index:
    case port::gc_data: return name_at(graphics_names, index);
    case port::crtc_index:
    case port::crtc_data: return name_at(crtc_names, index);
    case port::attribute: return name_at(attribute_names, index);
    default: return nullptr;
    }
}

std::string sequencer_name(uint8_t index) {
    return name_or_number(name_at(sequencer_names, index), index);
}
std::string graphics_name(uint8_t index) {
    return name_or_number(name_at(graphics_names, index), index);
}
std::string crtc_name(uint8_t index) {
    return name_or_number(name_at(crtc_names, index), index);
}
// The index is looked up unmasked: 0x10 gives mode_control, but 0x30, the same register with the
// palette address source bit set, gives index_30.
std::string attribute_name(uint8_t index) {
    return name_or_number(name_at(attribute_names, index), index);
}

// Yields "?" instead of null past blue, so the result can be printed without a check.
const char* dac_component_name(uint8_t component) {
    static constexpr const char* names[] = {"red", "green", "blue"};
    return component < 3 ? names[component] : "?";
}

} // namespace pc::vga
