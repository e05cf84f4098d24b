#include "pc/devices/vga/register_names.h"

#include <array>
#include <cstdio>

#include "pc/devices/vga/vga_registers.h"

namespace pc::vga {
namespace {

std::string numbered(uint8_t index) {
    char text[12];
    std::snprintf(text, sizeof text, "index_%02X", unsigned(index));
    return text;
}

template <size_t N> std::string from_table(const std::array<const char*, N>& names, uint8_t index) {
    return index < N ? names[index] : numbered(index);
}

// In index order, each the spelling of its enumerator.
constexpr std::array<const char*, seq::count> sequencer_names = {
    "reset", "clocking_mode", "map_mask", "character_map", "memory_mode"};
constexpr std::array<const char*, gc::count> graphics_names = {
    "set_reset",   "enable_set_reset", "colour_compare",
    "data_rotate", "read_map_select",  "graphics_mode",
    "misc",        "colour_dont_care", "bit_mask"};
constexpr std::array<const char*, crtc::count> crtc_names = {"horizontal_total",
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
constexpr std::array<const char*, attr::count - attr::mode_control> attribute_names = {
    "mode_control", "overscan_colour", "colour_plane_enable", "horizontal_pel_panning",
    "colour_select"};

} // namespace

std::string sequencer_name(uint8_t index) {
    return from_table(sequencer_names, index);
}
std::string graphics_name(uint8_t index) {
    return from_table(graphics_names, index);
}
std::string crtc_name(uint8_t index) {
    return from_table(crtc_names, index);
}
std::string attribute_name(uint8_t index) {
    if (index <= attr::palette_last) return "palette_" + std::to_string(index);
    return from_table(attribute_names, uint8_t(index - attr::mode_control));
}

const char* dac_component_name(uint8_t component) {
    static constexpr const char* names[] = {"red", "green", "blue"};
    return component < 3 ? names[component] : "?";
}

} // namespace pc::vga
