#include "pc/core/write_breaks.h"

#include <cctype>

#include "pc/core/setting_names.h"
#include "platform/vga.h"

namespace pc {

namespace {

namespace vport = vga::port;

struct NamedRegister {
    std::string name;
    uint16_t port;
    std::optional<uint8_t> index; // in the file of `port`; none for a register of its own
};

// As the trace names them: "file.register" for the indexed files, the
// registers of their own by the trace's names.
const std::vector<NamedRegister>& named_registers() {
    static const std::vector<NamedRegister> list = [] {
        std::vector<NamedRegister> l;
#define KORVEL_BREAK_SEQ(name, index) l.push_back({"seq." #name, vport::seq_data, index});
#define KORVEL_BREAK_GC(name, index) l.push_back({"gc." #name, vport::gc_data, index});
#define KORVEL_BREAK_CRTC(name, index) l.push_back({"crtc." #name, vport::crtc_data, index});
#define KORVEL_BREAK_ATTR(name, index) l.push_back({"attr." #name, vport::attribute, index});
        KORVEL_VGA_SEQUENCER_LIST(KORVEL_BREAK_SEQ)
        KORVEL_VGA_GRAPHICS_LIST(KORVEL_BREAK_GC)
        KORVEL_VGA_CRTC_LIST(KORVEL_BREAK_CRTC)
        KORVEL_VGA_ATTRIBUTE_LIST(KORVEL_BREAK_ATTR)
#undef KORVEL_BREAK_SEQ
#undef KORVEL_BREAK_GC
#undef KORVEL_BREAK_CRTC
#undef KORVEL_BREAK_ATTR
        l.push_back({"misc_output", vport::misc_output, std::nullopt});
        l.push_back({"dac.pel_mask", vport::dac_pel_mask, std::nullopt});
        l.push_back({"dac.read_index", vport::dac_read_index, std::nullopt});
        l.push_back({"dac.write_index", vport::dac_write_index, std::nullopt});
        return l;
    }();
    return list;
}

std::string trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// Hex digits only, at most `digits` of them.
std::optional<uint32_t> hex(std::string_view s, size_t digits) {
    if (s.empty() || s.size() > digits) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
    }
    return v;
}

std::string nearest_register(std::string_view name) {
    const std::vector<NamedRegister>& l = named_registers();
    const std::string* best = &l.front().name;
    size_t best_distance = name_distance(name, *best);
    for (const NamedRegister& r : l) {
        const size_t d = name_distance(name, r.name);
        if (d < best_distance) {
            best = &r.name;
            best_distance = d;
        }
    }
    return *best;
}

// One condition, or why not.
std::optional<WriteBreak> parse_one(const std::string& text, std::string& error) {
    WriteBreak b;
    b.text = text;
    const size_t equals = text.find('=');
    const std::string what = trimmed(std::string_view(text).substr(0, equals));
    std::optional<std::string> value;
    if (equals != std::string::npos) value = trimmed(std::string_view(text).substr(equals + 1));

    if (what.rfind("dac[", 0) == 0 && what.size() > 5 && what.back() == ']') {
        const std::string number = what.substr(4, what.size() - 5);
        const auto entry =
            number.find_first_not_of("0123456789") == std::string::npos && number.size() <= 3
                ? std::optional<unsigned>(std::stoul(number))
                : std::nullopt;
        if (!entry || *entry >= vga::dac::entries) {
            error = "a DAC entry is dac[0] to dac[255]";
            return std::nullopt;
        }
        b.kind = WriteBreak::Kind::dac_entry;
        b.port = vport::dac_data;
        b.dac_entry = uint8_t(*entry);
        if (value) {
            b.value = hex(*value, 6);
            if (!b.value || value->size() != 6 || (*b.value & ~0x3F3F3Fu)) {
                error = "a DAC entry's colour is six hex digits RRGGBB, each pair 00 to 3F";
                return std::nullopt;
            }
        }
        return b;
    }
    if (auto port = hex(what, 4); port && what.size() >= 2) {
        b.kind = WriteBreak::Kind::port;
        b.port = uint16_t(*port);
    } else {
        const NamedRegister* found = nullptr;
        for (const NamedRegister& r : named_registers())
            if (r.name == what) found = &r;
        if (!found) {
            error = "it names no register or port (did you mean " + nearest_register(what) + "?)";
            return std::nullopt;
        }
        b.port = found->port;
        b.kind = found->index ? WriteBreak::Kind::register_in_file : WriteBreak::Kind::port;
        b.index = found->index.value_or(0);
    }
    if (value) {
        b.value = hex(*value, 2);
        if (!b.value) {
            error = "the value is a byte in hex, 00 to FF";
            return std::nullopt;
        }
    }
    return b;
}

} // namespace

std::vector<WriteBreak> parse_write_breaks(std::string_view text, std::string& error) {
    std::vector<WriteBreak> breaks;
    std::string part;
    auto take = [&]() -> bool {
        const std::string one = trimmed(part);
        part.clear();
        if (one.empty()) return true;
        std::optional<WriteBreak> b = parse_one(one, error);
        if (!b) {
            error = "condition " + std::to_string(breaks.size() + 1) + ": " + error;
            return false;
        }
        breaks.push_back(std::move(*b));
        return true;
    };
    for (char c : text) {
        if (c == ',' || c == ';') {
            if (!take()) return {};
        } else {
            part += c;
        }
    }
    if (!take()) return {};
    if (breaks.empty()) error = "no condition: expected a register, a port or dac[N]";
    return breaks;
}

std::vector<std::string> write_break_register_names() {
    std::vector<std::string> names;
    for (const NamedRegister& r : named_registers()) names.push_back(r.name);
    return names;
}

} // namespace pc
