/*
 * Turns scripted-input text into events and events back into text. The text is cut into lines,
 * comments are dropped, and each piece between semicolons goes through parse_event; the first bad
 * piece ends the parse with an error and no events. Good events are put in frame order at the end.
 * Motions stay whole numbers of eighths in both directions, so neither reading nor writing rounds
 * them.
 */
#include "pc/core/scripted_input.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "pc/core/decimal.h"

namespace pc {

const char scripted_input_form[] =
    "events separated by ';' or lines, each FRAME:key XX (a scan-code byte in hex) or "
    "FRAME:mouse DX DY [BUTTONS]";

namespace {

// Longer than any event a person or a recording writes, short enough for a line.
constexpr size_t shown_event_length = 40;
// A motion larger than this many pixels is no mouse's.
constexpr uint64_t motion_limit_pixels = 1u << 20;
constexpr uint64_t all_buttons = 7;

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Pixels with up to three decimals, a whole number of eighths: "-1.375".
std::optional<int32_t> parse_eighths(const std::string& s) {
    if (s.empty()) return std::nullopt;
    bool negative = s[0] == '-';
    // The sign comes off here because parse_decimal takes digits only; a second sign, as in "-+1",
    // is therefore refused.
    std::string body = (s[0] == '-' || s[0] == '+') ? s.substr(1) : s;
    size_t point = body.find('.');
    // Without a point, `point` is npos and this takes the whole body. A body such as ".5" leaves
    // it empty, which parse_decimal refuses, so "0.5" must be written.
    std::string whole = body.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : body.substr(point + 1);
    if (point != std::string::npos && (fraction.empty() || fraction.size() > 3))
        return std::nullopt;
    auto pixels = parse_decimal(whole, motion_limit_pixels);
    if (!pixels) return std::nullopt;
    uint64_t thousandths = 0;
    if (!fraction.empty()) {
        auto f = parse_decimal(fraction, 999);
        if (!f) return std::nullopt;
        thousandths = *f;
        // Scales a short fraction to thousandths: "5" becomes 500 and "25" becomes 250.
        for (size_t i = fraction.size(); i < 3; ++i) thousandths *= 10;
    }
    constexpr uint64_t thousandths_per_eighth = 1000 / ScriptedEvent::eighths_per_pixel;
    // An eighth is 125 thousandths, so .375 passes as 3 eighths, while .3 leaves a remainder of 50
    // and is refused rather than rounded.
    if (thousandths % thousandths_per_eighth) return std::nullopt;
    // For "-1.375" this is 1 * 8 + 3 = 11, returned as -11. The pixel limit of 2^20 keeps the
    // result near 2^23, well inside int32_t.
    int64_t eighths = int64_t(*pixels) * ScriptedEvent::eighths_per_pixel +
                      int64_t(thousandths / thousandths_per_eighth);
    return int32_t(negative ? -eighths : eighths);
}

std::optional<ScriptedEvent> parse_event(const std::string& item) {
    size_t colon = item.find(':');
    if (colon == std::string::npos) return std::nullopt;
    ScriptedEvent e;
    auto frame = parse_decimal(trim(item.substr(0, colon)), 0xFFFFFFFFu);
    // Frames count from 1, so 0 is refused along with anything that is not a number.
    if (!frame || *frame == 0) return std::nullopt;
    e.frame = uint32_t(*frame);
    std::istringstream words(item.substr(colon + 1));
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() == 2 && w[0] == "key") {
        const std::string& hex = w[1];
        // Checked before strtoul, which would otherwise skip blanks, accept a sign and stop
        // quietly at the first bad character.
        if (hex.empty() || hex.size() > 2 || !std::all_of(hex.begin(), hex.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
            }))
            return std::nullopt;
        e.kind = ScriptedEvent::Kind::key;
        e.scan_code = uint8_t(std::strtoul(hex.c_str(), nullptr, 16));
        return e;
    }
    if ((w.size() == 3 || w.size() == 4) && w[0] == "mouse") {
        auto dx = parse_eighths(w[1]), dy = parse_eighths(w[2]);
        if (!dx || !dy) return std::nullopt;
        e.kind = ScriptedEvent::Kind::mouse;
        e.dx_eighths = *dx;
        e.dy_eighths = *dy;
        // With no fourth word `buttons` stays absent, meaning unchanged; a written 0 is a real
        // value that says no button is down.
        if (w.size() == 4) {
            auto b = parse_decimal(w[3], all_buttons);
            if (!b) return std::nullopt;
            e.buttons = uint8_t(*b);
        }
        return e;
    }
    return std::nullopt;
}

std::string format_eighths(int32_t eighths) {
    // Widened before negation, because the lowest int32_t has no positive counterpart in 32 bits.
    int64_t magnitude = eighths < 0 ? -int64_t(eighths) : int64_t(eighths);
    // The sign is written separately since the whole part may be zero: -3 eighths must give
    // "-0.375".
    std::string s = eighths < 0 ? "-" : "";
    s += std::to_string(magnitude / ScriptedEvent::eighths_per_pixel);
    if (int64_t rest = magnitude % ScriptedEvent::eighths_per_pixel) {
        // Adding 1000 gives four digits, and dropping the first leaves exactly three: a rest of 4
        // gives 1500, then "500", then "5". The rest is not zero here, so stripping zeros stops
        // before the string is empty.
        std::string fraction =
            std::to_string(1000 + rest * 1000 / ScriptedEvent::eighths_per_pixel);
        fraction = fraction.substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        s += "." + fraction;
    }
    return s;
}

} // namespace

std::string printable(const std::string& text, size_t limit) {
    std::string out;
    // The limit counts bytes of `text`, not of the output, where an escaped byte takes four
    // characters.
    size_t shown = std::min(text.size(), limit);
    for (size_t i = 0; i < shown; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

ScriptedInput parse_scripted_input(const std::string& text, bool by_line) {
    ScriptedInput result;
    size_t line_number = 0, event_number = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        ++line_number;
        // The comment goes before the split at ';', so a semicolon inside a comment starts no
        // event.
        line = line.substr(0, line.find('#'));
        std::istringstream items(line);
        for (std::string raw; std::getline(items, raw, ';');) {
            std::string item = trim(raw);
            // Blank pieces are skipped before counting, so a doubled or trailing ';' does not
            // shift the event number in an error.
            if (item.empty()) continue;
            ++event_number;
            std::optional<ScriptedEvent> e = parse_event(item);
            if (!e) {
                result.error = (by_line ? "line " + std::to_string(line_number)
                                        : "event " + std::to_string(event_number)) +
                               ": \"" + printable(item, shown_event_length) + "\"";
                // Drops the events read so far, so a failed parse never hands back part of a
                // script.
                result.events.clear();
                return result;
            }
            result.events.push_back(*e);
        }
    }
    // The sort must be stable: bytes of one frame keep their written order, on which a prefixed
    // scan code such as E0 followed by its key depends.
    std::stable_sort(
        result.events.begin(), result.events.end(),
        [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return result;
}

std::string format_scripted_event(const ScriptedEvent& e) {
    std::string line = std::to_string(e.frame) + ":";
    if (e.kind == ScriptedEvent::Kind::key) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", e.scan_code);
        return line + "key " + hex;
    }
    // Appended piece by piece: GCC 12 at -O3 warns, wrongly, of overlapping
    // copies in a literal added to a temporary string.
    line += "mouse ";
    line += format_eighths(e.dx_eighths);
    line += ' ';
    line += format_eighths(e.dy_eighths);
    // Tests presence, not value, so a report with all buttons up still writes its 0 and reads back
    // the same.
    if (e.buttons) {
        line += ' ';
        line += std::to_string(*e.buttons);
    }
    return line;
}

} // namespace pc
