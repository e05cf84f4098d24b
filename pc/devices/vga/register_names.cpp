#include "pc/devices/vga/register_names.h"

#include <cstdio>
#include <iterator>

#include "platform/vga.h"

namespace pc::vga {

namespace {

// Each file's names from the list its index enumeration is made from, by
// index. The lists run from 0 without a gap, which these checks hold them to:
// a name missing from a slot, or two in one, would name the wrong register.
#define KORVEL_VGA_NAME(name, index) #name,
#define KORVEL_VGA_INDEX_OF(name, index) index,

template <size_t N> constexpr bool indexes_run_from_zero(const unsigned (&indexes)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (indexes[i] != i) return false;
    return true;
}

constexpr const char* sequencer_names[] = {KORVEL_VGA_SEQUENCER_LIST(KORVEL_VGA_NAME)};
constexpr unsigned sequencer_indexes[] = {KORVEL_VGA_SEQUENCER_LIST(KORVEL_VGA_INDEX_OF)};
static_assert(indexes_run_from_zero(sequencer_indexes));
static_assert(std::size(sequencer_names) == seq::count);

constexpr const char* graphics_names[] = {KORVEL_VGA_GRAPHICS_LIST(KORVEL_VGA_NAME)};
constexpr unsigned graphics_indexes[] = {KORVEL_VGA_GRAPHICS_LIST(KORVEL_VGA_INDEX_OF)};
static_assert(indexes_run_from_zero(graphics_indexes));
static_assert(std::size(graphics_names) == gc::count);

constexpr const char* crtc_names[] = {KORVEL_VGA_CRTC_LIST(KORVEL_VGA_NAME)};
constexpr unsigned crtc_indexes[] = {KORVEL_VGA_CRTC_LIST(KORVEL_VGA_INDEX_OF)};
static_assert(indexes_run_from_zero(crtc_indexes));
static_assert(std::size(crtc_names) == crtc::count);

constexpr const char* attribute_names[] = {KORVEL_VGA_ATTRIBUTE_LIST(KORVEL_VGA_NAME)};
constexpr unsigned attribute_indexes[] = {KORVEL_VGA_ATTRIBUTE_LIST(KORVEL_VGA_INDEX_OF)};
static_assert(indexes_run_from_zero(attribute_indexes));
static_assert(std::size(attribute_names) == attr::count);

#undef KORVEL_VGA_NAME
#undef KORVEL_VGA_INDEX_OF

template <size_t N> const char* name_at(const char* const (&names)[N], unsigned index) {
    return index < N ? names[index] : nullptr;
}

std::string name_or_number(const char* name, uint8_t index) {
    if (name) return name;
    char text[12];
    std::snprintf(text, sizeof text, "index_%02X", unsigned(index));
    return text;
}

} // namespace

const char* port_name(uint16_t p) {
    switch (p) {
#define KORVEL_VGA_PORT_NAME(name, number)                                                         \
    case port::name: return #name;
        KORVEL_VGA_PORT_LIST(KORVEL_VGA_PORT_NAME)
#undef KORVEL_VGA_PORT_NAME
    default: return nullptr;
    }
}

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
std::string attribute_name(uint8_t index) {
    return name_or_number(name_at(attribute_names, index), index);
}

const char* dac_component_name(uint8_t component) {
    static constexpr const char* names[] = {"red", "green", "blue"};
    return component < 3 ? names[component] : "?";
}

} // namespace pc::vga
