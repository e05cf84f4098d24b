/*
 * Describes what the bits of the VGA's registers mean, as constant tables in layers: a list of
 * named masks for a register, then a table of such lists for a register file, in index order.
 * file_fields picks the table for a file; register_fields looks up one register through it, and
 * register_fields_json walks the same tables to write them all out, so an edit to a table reaches
 * both. The masks come from the constants in platform/vga.h. The tables have static lifetime and
 * hold no mutable state, so the spans handed out stay valid and calls may come in any order.
 */
#include "pc/devices/vga/register_fields.h"

#include <array>
#include <iterator>

#include "platform/vga.h"

namespace pc::vga {

namespace {

// A register read as one number.
constexpr uint8_t whole = 0xFF;

using Fields = std::span<const RegisterField>;

constexpr RegisterField misc_fields[] = {
    {"colour_io", misc::colour_io},           {"ram_enable", misc::ram_enable},
    {"clock_select", misc::clock_select},     {"odd_even_page", misc::odd_even_page},
    {"hsync_negative", misc::hsync_negative}, {"vsync_negative", misc::vsync_negative}};

constexpr RegisterField seq_reset[] = {{"asynchronous_run", seq::asynchronous_run},
                                       {"synchronous_run", seq::synchronous_run}};
constexpr RegisterField seq_clocking[] = {{"eight_dot_characters", seq::eight_dot_characters},
                                          {"shift_load_2", seq::shift_load_2},
                                          {"dot_clock_halved", seq::dot_clock_halved},
                                          {"shift_load_4", seq::shift_load_4},
                                          {"screen_off", seq::screen_off}};
constexpr RegisterField seq_map_mask[] = {{"planes", seq::all_planes}};
// On the VGA each map number is three bits that do not sit together: bits 0, 1 and 4 for map B,
// bits 2, 3 and 5 for map A. Masking the register therefore gives the bits in place, not the map's
// number; a reader has to bring them together.
constexpr RegisterField seq_character_map[] = {{"map_b", seq::character_map_b},
                                               {"map_a", seq::character_map_a}};
constexpr RegisterField seq_memory_mode[] = {{"extended_memory", seq::extended_memory},
                                             {"odd_even_off", seq::odd_even_off},
                                             {"chain4", seq::chain4}};
// A list's position is its register's index, so index 2 finds seq_map_mask. The entries are spans
// onto the arrays above, and no field is copied.
constexpr Fields sequencer[] = {seq_reset, seq_clocking, seq_map_mask, seq_character_map,
                                seq_memory_mode};
// Catches a list left out or added, but not two in the wrong order: swapped entries still compile
// and would put names on the wrong register's bits.
static_assert(std::size(sequencer) == seq::count);

// Shared by three registers of the graphics table, at indexes 0, 1 and 7, whose bits each stand
// for a plane.
constexpr RegisterField gc_planes[] = {{"planes", seq::all_planes}};
constexpr RegisterField gc_colour_compare[] = {{"colour", seq::all_planes}};
constexpr RegisterField gc_data_rotate[] = {{"rotate_count", gc::rotate_count},
                                            {"logical_operation", gc::logical_operation}};
constexpr RegisterField gc_read_map[] = {{"plane", gc::plane_bits}};
constexpr RegisterField gc_mode[] = {{"write_mode", gc::write_mode},
                                     {"read_mode", gc::read_mode},
                                     {"host_odd_even", gc::host_odd_even},
                                     {"shift_interleave", gc::shift_interleave},
                                     {"shift_256", gc::shift_256}};
constexpr RegisterField gc_misc[] = {{"graphics", gc::graphics},
                                     {"chain_odd_even", gc::chain_odd_even},
                                     {"memory_map", gc::memory_map}};
// Covers the full byte as `value` does, but these are eight separate switches and not one number.
constexpr RegisterField gc_bit_mask[] = {{"bits", whole}};
constexpr Fields graphics[] = {gc_planes, gc_planes, gc_colour_compare, gc_data_rotate, gc_read_map,
                               gc_mode,   gc_misc,   gc_planes,         gc_bit_mask};
static_assert(std::size(graphics) == gc::count);

// Shared by registers with no separate fields, among them those holding the low eight bits of the
// wider CRTC counts.
constexpr RegisterField value[] = {{"value", whole}};
// The end of horizontal blanking is split: its low five bits are here and bit 5 is in
// crtc_end_retrace. An end of 34 shows as 2 here with that other bit set.
constexpr RegisterField crtc_end_blanking[] = {
    {"end_bits_0_4", crtc::blanking_end_bits_0_4},
    {"display_skew", crtc::display_skew},
    {"vertical_retrace_access", crtc::vertical_retrace_access}};
constexpr RegisterField crtc_end_retrace[] = {{"end", crtc::horizontal_retrace_end_bits},
                                              {"skew", crtc::horizontal_retrace_skew},
                                              {"blanking_end_bit5", crtc::blanking_end_bit5}};
// The bits of the vertical counts that do not fit their own registers. A line compare of 399
// (0x18F) is 0x8F in register 24, bit 8 set here and bit 9 clear in crtc_max_scan, so no one of
// the three gives the line alone.
constexpr RegisterField crtc_overflow[] = {
    {"vertical_total_bit8", crtc::vertical_total_bit8},
    {"vertical_display_end_bit8", crtc::vertical_display_end_bit8},
    {"vertical_retrace_start_bit8", crtc::vertical_retrace_start_bit8},
    {"start_vertical_blanking_bit8", crtc::start_vertical_blanking_bit8},
    {"line_compare_bit8", crtc::line_compare_bit8},
    {"vertical_total_bit9", crtc::vertical_total_bit9},
    {"vertical_display_end_bit9", crtc::vertical_display_end_bit9},
    {"vertical_retrace_start_bit9", crtc::vertical_retrace_start_bit9}};
constexpr RegisterField crtc_preset[] = {{"preset_row_scan", crtc::preset_row_scan_bits},
                                         {"byte_panning", crtc::byte_panning}};
constexpr RegisterField crtc_max_scan[] = {
    {"scan_lines_less_one", crtc::scan_lines_less_one},
    {"start_vertical_blanking_bit9", crtc::start_vertical_blanking_bit9},
    {"line_compare_bit9", crtc::line_compare_bit9},
    {"double_scan", crtc::double_scan}};
constexpr RegisterField crtc_cursor_start[] = {{"start_line", crtc::cursor_line},
                                               {"cursor_off", crtc::cursor_off}};
constexpr RegisterField crtc_cursor_end[] = {{"end_line", crtc::cursor_line},
                                             {"cursor_skew", crtc::cursor_skew}};
constexpr RegisterField crtc_retrace_end[] = {
    {"retrace_end", crtc::retrace_end_bits},
    {"clear_vertical_interrupt", crtc::clear_vertical_interrupt},
    {"disable_vertical_interrupt", crtc::disable_vertical_interrupt},
    {"refresh_bandwidth", crtc::refresh_bandwidth},
    {"protect_0_7", crtc::protect_0_7}};
constexpr RegisterField crtc_underline[] = {{"underline_line", crtc::underline_line},
                                            {"count_by_4", crtc::count_by_4},
                                            {"doubleword_mode", crtc::doubleword_mode}};
// Read as one number like `value`, but with a mask of its own, so it needs its own list under the
// same field name.
constexpr RegisterField crtc_end_vblank[] = {{"value", crtc::end_vertical_blanking_bits}};
constexpr RegisterField crtc_mode_control[] = {
    {"row_scan_as_address_13", crtc::row_scan_as_address_13},
    {"row_scan_as_address_14", crtc::row_scan_as_address_14},
    {"line_clock_halved", crtc::line_clock_halved},
    {"count_by_2", crtc::count_by_2},
    {"address_wrap", crtc::address_wrap},
    {"byte_mode", crtc::byte_mode},
    {"sync_enable", crtc::sync_enable}};
// Indexes 0 to 24, with `value` at the plain ones. The run of five `value` entries after
// crtc_cursor_end is indexes 12 to 16, which puts crtc_retrace_end at 17; one too many or too few
// shifts every list after it.
constexpr Fields crtc_registers[] = {value,
                                     value,
                                     value,
                                     crtc_end_blanking,
                                     value,
                                     crtc_end_retrace,
                                     value,
                                     crtc_overflow,
                                     crtc_preset,
                                     crtc_max_scan,
                                     crtc_cursor_start,
                                     crtc_cursor_end,
                                     value,
                                     value,
                                     value,
                                     value,
                                     value,
                                     crtc_retrace_end,
                                     value,
                                     value,
                                     crtc_underline,
                                     value,
                                     crtc_end_vblank,
                                     crtc_mode_control,
                                     value};
static_assert(std::size(crtc_registers) == crtc::count);

constexpr RegisterField attr_palette[] = {{"dac_index_bits", attr::palette_bits}};
constexpr RegisterField attr_mode_control[] = {
    {"graphics_mode", attr::graphics_mode},
    {"monochrome", attr::monochrome},
    {"line_graphics", attr::line_graphics},
    {"blinking", attr::blinking},
    {"panning_stops_at_compare", attr::panning_stops_at_compare},
    {"pixel_width_8", attr::pixel_width_8},
    {"palette_bits_5_4", attr::palette_bits_5_4}};
constexpr RegisterField attr_plane_enable[] = {{"planes", attr::planes_enabled},
                                               {"video_status_select", attr::video_status_select}};
constexpr RegisterField attr_panning[] = {{"pel_panning", attr::pel_panning}};
constexpr RegisterField attr_colour_select[] = {{"colour_select_5_4", attr::colour_select_5_4},
                                                {"colour_select_7_6", attr::colour_select_7_6}};
// The sixteen palette registers, 0 to 15, share one list. Mode control follows at 16, a whole-byte
// register at 17, and colour select ends the table at 20.
constexpr Fields attribute[] = {attr_palette,      attr_palette, attr_palette,      attr_palette,
                                attr_palette,      attr_palette, attr_palette,      attr_palette,
                                attr_palette,      attr_palette, attr_palette,      attr_palette,
                                attr_palette,      attr_palette, attr_palette,      attr_palette,
                                attr_mode_control, value,        attr_plane_enable, attr_panning,
                                attr_colour_select};
static_assert(std::size(attribute) == attr::count);

// A table of one list, so that the lone register goes through the same lookup as the indexed
// files, at index 0.
constexpr Fields misc_output[] = {misc_fields};

std::span<const Fields> file_fields(RegisterFile file) {
    switch (file) {
    case RegisterFile::misc_output: return misc_output;
    case RegisterFile::sequencer: return sequencer;
    case RegisterFile::graphics: return graphics;
    case RegisterFile::crtc: return crtc_registers;
    case RegisterFile::attribute: return attribute;
    }
    // Reached only by a value that is none of the enumerators; the empty table then makes
    // register_fields answer with no fields. Without a default label, a compiler that checks
    // switches can point out an enumerator added without a case.
    return {};
}

} // namespace

std::span<const RegisterField> register_fields(RegisterFile file, unsigned index) {
    auto fields = file_fields(file);
    // The index is unsigned, so this one comparison covers every bad value. For the attribute
    // file, 20 gives the colour select list and 21 gives an empty one.
    return index < fields.size() ? fields[index] : Fields{};
}

// Builds the text by nesting three loops: files, registers, fields. Register indexes are not
// written; a list's position in its file's array is the index, so no register may be skipped.
// Names go in unescaped, so a field name must not hold a quote or a backslash.
std::string register_fields_json() {
    // The keys of the JSON object, in output order. A new RegisterFile enumerator needs an entry
    // here as well as in file_fields, and nothing checks that it has one.
    constexpr std::array<std::pair<const char*, RegisterFile>, 5> files{{
        {"misc_output", RegisterFile::misc_output},
        {"sequencer", RegisterFile::sequencer},
        {"graphics", RegisterFile::graphics},
        {"crtc", RegisterFile::crtc},
        {"attribute", RegisterFile::attribute},
    }};
    std::string json = "{";
    for (const auto& [name, file] : files) {
        // Anything past the opening brace means a file has already been written, so a comma is
        // due.
        if (json.size() > 1) json += ",";
        json += std::string("\"") + name + "\":[";
        bool first_register = true;
        for (Fields fields : file_fields(file)) {
            json += first_register ? "[" : ",[";
            first_register = false;
            bool first = true;
            for (const RegisterField& f : fields) {
                if (!first) json += ",";
                first = false;
                // The uint8_t mask is promoted to int by std::to_string and comes out as decimal
                // digits, not a character: the bit mask register becomes
                // [{"name":"bits","mask":255}].
                json += std::string("{\"name\":\"") + f.name +
                        "\",\"mask\":" + std::to_string(f.mask) + "}";
            }
            json += "]";
        }
        json += "]";
    }
    return json + "}";
}

} // namespace pc::vga
