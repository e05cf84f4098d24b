/*
 * Translates between register names and what an access reaches, in both directions: a file and
 * index or a port gives a name, and a typed text is checked as the beginning of a name or matched
 * to the nearest one. The register lists are expanded into arrays at compile time, and files ties
 * each array to its prefix and ports. On first use table() flattens those arrays and own_ports
 * into one list, which all(), begins_a_name and nearest share. Numbered forms are not in that
 * list: register_name composes the index form, and begins_a_name tests each form by rules of its
 * own.
 */
#include "pc/core/trace_names.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <vector>

#include "pc/core/setting_names.h"
#include "platform/keyboard_controller.h"
#include "platform/pic.h"
#include "platform/vga.h"

namespace pc::trace_names {

namespace {

namespace vport = vga::port;

// Each file's names from the list its index enumeration is made from, by
// index. The lists run from 0 without a gap, which these checks hold them to:
// a name missing from a slot, or two in one, would name the wrong register.
#define KORVEL_TRACE_NAME(name, index) #name,
#define KORVEL_TRACE_INDEX(name, index) index,

// Runs at compile time in the static_asserts below. A list with indexes 0, 1, 3 fails at i = 2, so
// position in the names array can stand for the register index.
template <size_t N> constexpr bool indexes_run_from_zero(const unsigned (&indexes)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (indexes[i] != i) return false;
    return true;
}

constexpr const char* seq_names[] = {KORVEL_VGA_SEQUENCER_LIST(KORVEL_TRACE_NAME)};
constexpr unsigned seq_indexes[] = {KORVEL_VGA_SEQUENCER_LIST(KORVEL_TRACE_INDEX)};
static_assert(indexes_run_from_zero(seq_indexes));
// A list that merely ends early still runs from zero without a gap; only the comparison with count
// catches it.
static_assert(std::size(seq_names) == vga::seq::count);

constexpr const char* gc_names[] = {KORVEL_VGA_GRAPHICS_LIST(KORVEL_TRACE_NAME)};
constexpr unsigned gc_indexes[] = {KORVEL_VGA_GRAPHICS_LIST(KORVEL_TRACE_INDEX)};
static_assert(indexes_run_from_zero(gc_indexes));
static_assert(std::size(gc_names) == vga::gc::count);

constexpr const char* crtc_names[] = {KORVEL_VGA_CRTC_LIST(KORVEL_TRACE_NAME)};
constexpr unsigned crtc_indexes[] = {KORVEL_VGA_CRTC_LIST(KORVEL_TRACE_INDEX)};
static_assert(indexes_run_from_zero(crtc_indexes));
static_assert(std::size(crtc_names) == vga::crtc::count);

constexpr const char* attr_names[] = {KORVEL_VGA_ATTRIBUTE_LIST(KORVEL_TRACE_NAME)};
constexpr unsigned attr_indexes[] = {KORVEL_VGA_ATTRIBUTE_LIST(KORVEL_TRACE_INDEX)};
static_assert(indexes_run_from_zero(attr_indexes));
static_assert(std::size(attr_names) == vga::attr::count);

#undef KORVEL_TRACE_NAME
#undef KORVEL_TRACE_INDEX

struct FileFacts {
    File file;
    const char* prefix;
    uint16_t index_port, data_port;
    std::span<const char* const> names;
    // The indexes an access can select: the attribute controller's index
    // has five bits, the others a whole byte.
    unsigned indexes;
};

const FileFacts files[] = {
    {File::seq, "seq", vport::seq_index, vport::seq_data, seq_names, 0x100},
    {File::gc, "gc", vport::gc_index, vport::gc_data, gc_names, 0x100},
    {File::crtc, "crtc", vport::crtc_index, vport::crtc_data, crtc_names, 0x100},
    {File::attr, "attr", vport::attribute, vport::attribute, attr_names,
     unsigned(vga::attr::index_bits) + 1},
};

// The enumerator's value is the row number, so the rows of files must stay in the order of File.
const FileFacts& facts(File f) {
    return files[unsigned(f)];
}

// One port may have two rows with opposite directions, and one name two ports: misc_output is
// written at one port and read back at another.
struct OwnPort {
    const char* name;
    uint16_t port;
    bool read, written;
};

// The ports of their own, each with what a read and a write of it reach.
constexpr OwnPort own_ports[] = {
    {"seq.index", vport::seq_index, true, true},
    {"gc.index", vport::gc_index, true, true},
    {"crtc.index", vport::crtc_index, true, true},
    {"attr.index", vport::attribute, true, true},
    {"misc_output", vport::misc_output, false, true},
    {"input_status_0", vport::misc_output, true, false},
    {"misc_output", vport::misc_output_read, true, false},
    {"dac.pel_mask", vport::dac_pel_mask, true, true},
    {"dac.read_index", vport::dac_read_index, false, true},
    {"dac.state", vport::dac_read_index, true, false},
    {"dac.write_index", vport::dac_write_index, true, true},
    {"input_status_1", vport::input_status_1, true, true},
    {"pic.command", pic::command_port, false, true},
    {"pic.in_service", pic::command_port, true, false},
    {"pic.mask", pic::mask_port, true, true},
    {"keyboard.data", keyboard_controller::data_port, true, true},
    {"keyboard.port_b", keyboard_controller::port_b, true, true},
    {"keyboard.command", keyboard_controller::status_port, false, true},
    {"keyboard.status", keyboard_controller::status_port, true, false},
};

// Built once, on the first call, and not changed afterwards, so references and spans into it stay
// valid. Registers come first, in the order of files, then own_ports; nearest settles ties by this
// order.
const std::vector<Name>& table() {
    static const std::vector<Name> names = [] {
        std::vector<Name> l;
        for (const FileFacts& f : files)
            for (size_t i = 0; i < f.names.size(); ++i)
                l.push_back({std::string(f.prefix) + "." + f.names[i], f.data_port, f.file,
                             uint8_t(i), true, true});
        for (const OwnPort& p : own_ports)
            l.push_back({p.name, p.port, std::nullopt, 0, p.read, p.written});
        return l;
    }();
    return names;
}

constexpr std::string_view call_name = "call";
constexpr const char* dac_components[] = {"red", "green", "blue"};

// The order of arguments matters: begins(n.name, text) asks whether the typed text starts a name,
// begins(text, "dac[") whether the text has got as far as a form. substr clamps, so a whole
// shorter than start gives false, and an empty start gives true.
bool begins(std::string_view whole, std::string_view start) {
    return whole.substr(0, start.size()) == start;
}

// isxdigit takes lower case too, hence the second test: "03C9" passes, "03c9" does not. No digits
// at all pass, which lets "port_" alone count as a beginning.
bool upper_hex(std::string_view digits) {
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)) ||
            std::islower(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// "dac[" then an entry as the trace writes it (decimal, no leading zero,
// 0 to 255), "]" and a component: whether `rest` (after "dac[") begins one.
bool begins_dac_entry(std::string_view rest) {
    size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
    if (digits == 0) return rest.empty();
    // The limit of three digits also keeps the stoul below from ever overflowing.
    if (digits > 3 || (digits > 1 && rest[0] == '0')) return false;
    if (std::stoul(std::string(rest.substr(0, digits))) >= vga::dac::entries) return false;
    const std::string_view tail = rest.substr(digits);
    // The tail may stop anywhere: for "7].g" it is "].g", which starts "].green", and for "7" it
    // is empty, which starts any component.
    for (const char* component : dac_components)
        if (begins("]." + std::string(component), tail)) return true;
    return false;
}

// "file.index_" and two hex digits of an index the file has no name for.
bool begins_unnamed_index(std::string_view text) {
    for (const FileFacts& f : files) {
        const std::string form = std::string(f.prefix) + ".index_";
        if (!begins(text, form)) continue;
        const std::string_view digits = text.substr(form.size());
        if (digits.size() > 2 || !upper_hex(digits)) return false;
        if (digits.size() < 2) return true;
        const unsigned index = unsigned(std::stoul(std::string(digits), nullptr, 16));
        // Two digits make a complete index, which must lie past the named registers, since a named
        // one is never written in this form, and below what the file can select: with five index
        // bits "attr.index_20" is refused.
        return index >= f.names.size() && index < f.indexes;
    }
    return false;
}

} // namespace

const char* file_prefix(File file) {
    return facts(file).prefix;
}

// The index is any unsigned value; one past the names gives null instead of reading beyond the
// array.
const char* file_register(File file, unsigned index) {
    const FileFacts& f = facts(file);
    return index < f.names.size() ? f.names[index] : nullptr;
}

const char* dac_component(uint8_t component) {
    return component < std::size(dac_components) ? dac_components[component] : "?";
}

std::span<const Name> all() {
    return table();
}

// The direction picks between rows sharing a port: at vport::misc_output a read gives
// "input_status_0", a write "misc_output".
const char* own_port(uint16_t port, bool read) {
    for (const OwnPort& p : own_ports)
        if (p.port == port && (read ? p.read : p.written)) return p.name;
    return nullptr;
}

std::string register_name(File file, uint8_t index) {
    const FileFacts& f = facts(file);
    if (index < f.names.size()) return std::string(f.prefix) + "." + f.names[index];
    char number[12];
    // A uint8_t prints as exactly two digits, so the text takes nine characters and its
    // terminator, within the twelve of the buffer.
    std::snprintf(number, sizeof number, ".index_%02X", unsigned(index));
    return f.prefix + std::string(number);
}

// An empty text begins "call" and so is accepted. The table is tried before the numbered forms,
// which are reached only by a text that starts no fixed name.
bool begins_a_name(std::string_view text) {
    if (begins(call_name, text)) return true;
    for (const Name& n : table())
        if (begins(n.name, text)) return true;
    if (begins(text, "dac[")) return begins_dac_entry(text.substr(4));
    // Nine characters are "port_" and four digits: "port_00" passes, "port_00801" is too long.
    if (begins(text, "port_")) return text.size() <= 9 && upper_hex(text.substr(5));
    return begins_unnamed_index(text);
}

std::string nearest(std::string_view text, bool written_only) {
    std::string best(call_name);
    // "call" competes as the first candidate unless only written names count; then SIZE_MAX lets
    // the first written entry displace it.
    size_t best_distance = written_only ? SIZE_MAX : name_distance(text, best);
    for (const Name& n : table()) {
        if (written_only && !n.written) continue;
        const size_t d = name_distance(text, n.name);
        // Strictly less, so among equally near names the earliest in the table stays.
        if (d < best_distance) {
            best = n.name;
            best_distance = d;
        }
    }
    return best;
}

} // namespace pc::trace_names
