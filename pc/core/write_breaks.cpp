/*
 * Turns the text of a break setting into WriteBreak records. parse_write_breaks cuts the text at
 * separators and hands each trimmed piece to parse_one, which splits it at the first "=" and tries
 * the left side as a DAC entry, then as a hex port, then as a name in the trace's table. The first
 * piece that fails ends the parse with an empty list, its reason passed back through `error`.
 */
#include "pc/core/write_breaks.h"

#include <cctype>

#include "pc/core/trace_names.h"
#include "platform/vga.h"

namespace pc {

namespace {

namespace vport = vga::port;

std::string trimmed(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// Hex digits only, at most `digits` of them.
std::optional<uint32_t> hex(std::string_view s, size_t digits) {
    // The digit limit also keeps the sum below from overflowing: callers ask for at most six
    // digits, and 32 bits hold eight.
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

// One condition, or why not.
std::optional<WriteBreak> parse_one(const std::string& text, std::string& error) {
    WriteBreak b;
    b.text = text;
    const size_t equals = text.find('=');
    const std::string what = trimmed(std::string_view(text).substr(0, equals));
    std::optional<std::string> value;
    // "name=" gives a value that is present but empty, which hex refuses below; without "=" there
    // is no value and the break is not narrowed.
    if (equals != std::string::npos) value = trimmed(std::string_view(text).substr(equals + 1));

    // The size test asks for at least one character between the brackets, so "dac[]" falls through
    // to the name lookup.
    if (what.rfind("dac[", 0) == 0 && what.size() > 5 && what.back() == ']') {
        const std::string number = what.substr(4, what.size() - 5);
        // Checking for digits and length first keeps std::stoul from throwing. Leading zeros pass:
        // "dac[007]" is entry 7.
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
            // hex accepts fewer digits than its limit, so the length is checked apart. The mask
            // finds a pair above 3F: 400000 leaves bit 22 set and is refused.
            if (!b.value || value->size() != 6 || (*b.value & ~0x3F3F3Fu)) {
                error = "a DAC entry's colour is six hex digits RRGGBB, each pair 00 to 3F";
                return std::nullopt;
            }
        }
        return b;
    }
    // Hex wins over names, so "3C9" is port 0x3C9 without a table lookup. A single hex digit is
    // looked up as a name instead.
    if (auto port = hex(what, 4); port && what.size() >= 2) {
        b.kind = WriteBreak::Kind::port;
        b.port = uint16_t(*port);
    } else {
        const trace_names::Name* found = nullptr;
        bool only_read = false;
        // A name can match a read-only entry before a written one, so the search goes on past it
        // and remembers it only for the error text.
        for (const trace_names::Name& n : trace_names::all()) {
            if (n.name != what) continue;
            if (n.written) {
                found = &n;
                break;
            }
            only_read = true;
        }
        if (!found) {
            error = only_read ? what + " is only read, and a break stops at a write"
                              : "it names no register or port (did you mean " +
                                    trace_names::nearest(what, true) + "?)";
            return std::nullopt;
        }
        b.port = found->port;
        b.index = found->index;
        // The file test comes first, so that an attribute register is not taken for the index
        // written at the same port.
        if (found->file)
            b.kind = WriteBreak::Kind::register_in_file;
        else if (found->port == vport::attribute)
            b.kind = WriteBreak::Kind::attribute_index;
        else
            b.kind = WriteBreak::Kind::port;
    }
    if (value) {
        // One digit is enough here: "=F" is 0x0F.
        b.value = hex(*value, 2);
        if (!b.value) {
            error = "the value is a byte in hex, 00 to FF";
            return std::nullopt;
        }
    }
    return b;
}

} // namespace

// Nothing here clears `error`, so a caller that tells success by its being empty must pass it in
// empty.
std::vector<WriteBreak> parse_write_breaks(std::string_view text, std::string& error) {
    std::vector<WriteBreak> breaks;
    std::string part;
    auto take = [&]() -> bool {
        const std::string one = trimmed(part);
        part.clear();
        // Empty pieces are skipped and not counted: in "3C8,,3C9" the second port is condition 2.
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
    // The last condition has no separator after it to trigger take.
    if (!take()) return {};
    if (breaks.empty()) error = "no condition: expected a register, a port or dac[N]";
    return breaks;
}

} // namespace pc
