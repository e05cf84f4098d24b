/*
 * Turns a text of events into a vector in frame order, and one event back into its line.
 * parse_scripted_input walks the text twice with for_each_item, first to count the events and then
 * to hand each to parse_event. The small parsers below it report failure as an empty optional, and
 * the error is worded at the top, where the event's place is known. Formatting must stay the
 * inverse of parsing, since recordings are read back through it.
 */
#include "pc/core/scripted_input.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "pc/core/decimal.h"
#include "pc/core/printable.h"

namespace pc {

const char scripted_input_form[] =
    "events separated by ';' or lines, each FRAME:key XX (a scan-code byte in hex) or "
    "FRAME:mouse DX DY [BUTTONS]";

namespace {

// Longer than any event a person or a recording writes, short enough for a line.
constexpr size_t shown_event_length = 40;
// A motion larger than this many pixels is no mouse's.
constexpr uint64_t motion_limit_pixels = 1u << 20;
// The bits 1, 2 and 4 together, and so the largest button state accepted.
constexpr uint64_t all_buttons = 7;

// The blanks of the C locale, whatever the program's locale is.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Gives a view into the caller's text, not a copy, so the text must outlive the result.
std::string_view trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && is_blank(s[a])) ++a;
    while (b > a && is_blank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// The blank-separated words of `s`, up to `words.size()`; the count, or
// words.size() + 1 when there are more.
template <size_t N> size_t split_words(std::string_view s, std::array<std::string_view, N>& words) {
    size_t count = 0, i = 0;
    for (;;) {
        while (i < s.size() && is_blank(s[i])) ++i;
        if (i == s.size()) return count;
        size_t start = i;
        while (i < s.size() && !is_blank(s[i])) ++i;
        // A word beyond the array is noticed but not stored: with room for four, "mouse 1 2 3 4"
        // gives 5, which matches no form.
        if (count == N) return N + 1;
        words[count++] = s.substr(start, i - start);
    }
}

// Takes one or two digits of either case without a prefix: "9" is 0x09, while "0x9" is refused by
// its length.
std::optional<uint8_t> parse_hex_byte(std::string_view hex) {
    if (hex.empty() || hex.size() > 2) return std::nullopt;
    unsigned value = 0;
    for (char c : hex) {
        unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                         : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                         : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                : 16u;
        if (digit == 16) return std::nullopt;
        value = value * 16 + digit;
    }
    return uint8_t(value);
}

// Pixels with up to three decimals, a whole number of eighths: "-1.375".
std::optional<int32_t> parse_eighths(std::string_view s) {
    if (s.empty()) return std::nullopt;
    // The sign is held back until the end, because "-0.125" has a whole part of 0 that could not
    // carry it.
    bool negative = s[0] == '-';
    std::string_view body = (s[0] == '-' || s[0] == '+') ? s.substr(1) : s;
    size_t point = body.find('.');
    std::string_view whole = body.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : body.substr(point + 1);
    if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 3))
        return std::nullopt;
    auto pixels = parse_decimal(whole, motion_limit_pixels);
    if (!pixels) return std::nullopt;
    uint64_t thousandths = 0;
    if (!fraction.empty()) {
        auto f = parse_decimal(fraction, 999);
        if (!f) return std::nullopt;
        thousandths = *f;
        // Missing places count as zeros: "2.5" has 5 here, which becomes 500 and then 4 eighths,
        // giving 16 + 4 = 20.
        for (size_t i = fraction.size(); i < 3; ++i) thousandths *= 10;
    }
    constexpr uint64_t thousandths_per_eighth = 1000 / ScriptedEvent::eighths_per_pixel;
    // A value between two steps is refused, not rounded: 0.1 is 100 thousandths, no multiple of
    // 125.
    if (thousandths % thousandths_per_eighth) return std::nullopt;
    int64_t eighths = int64_t(*pixels) * ScriptedEvent::eighths_per_pixel +
                      int64_t(thousandths / thousandths_per_eighth);
    return int32_t(negative ? -eighths : eighths);
}

std::optional<ScriptedEvent> parse_event(std::string_view item) {
    size_t colon = item.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    ScriptedEvent e;
    auto frame = parse_decimal(trim(item.substr(0, colon)), 0xFFFFFFFFu);
    // Frames count from 1, so 0 is refused along with text that is no number.
    if (!frame || *frame == 0) return std::nullopt;
    e.frame = uint32_t(*frame);
    std::array<std::string_view, 4> w;
    size_t words = split_words(item.substr(colon + 1), w);
    if (words == 2 && w[0] == "key") {
        auto byte = parse_hex_byte(w[1]);
        if (!byte) return std::nullopt;
        e.kind = ScriptedEvent::Kind::key;
        e.scan_code = *byte;
        return e;
    }
    if ((words == 3 || words == 4) && w[0] == "mouse") {
        auto dx = parse_eighths(w[1]), dy = parse_eighths(w[2]);
        if (!dx || !dy) return std::nullopt;
        e.kind = ScriptedEvent::Kind::mouse;
        e.dx_eighths = *dx;
        e.dy_eighths = *dy;
        // Without a fourth word `buttons` stays empty and leaves the state alone, which differs
        // from an explicit 0, all buttons up.
        if (words == 4) {
            auto b = parse_decimal(w[3], all_buttons);
            if (!b) return std::nullopt;
            e.buttons = uint8_t(*b);
        }
        return e;
    }
    return std::nullopt;
}

// Calls `each(line_number, item)` for every event's text in `text`, trimmed,
// in order: lines, without their comments, split at ';'. Stops when `each`
// returns false.
template <typename Each> void for_each_item(std::string_view text, Each each) {
    size_t line_number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++line_number;
        // The comment goes before the line is split, so a ';' inside it starts no event.
        line = line.substr(0, line.find('#'));
        for (size_t from = 0; from < line.size();) {
            size_t semicolon = std::min(line.find(';', from), line.size());
            std::string_view item = trim(line.substr(from, semicolon - from));
            from = semicolon + 1;
            // Empty items are passed over without a call, so "a;;b" holds event 1 and event 2.
            if (!item.empty() && !each(line_number, item)) return;
        }
    }
}

std::string format_eighths(int32_t eighths) {
    // Widened before negating, since the lowest int32_t has no positive counterpart.
    int64_t magnitude = eighths < 0 ? -int64_t(eighths) : int64_t(eighths);
    std::string s = eighths < 0 ? "-" : "";
    s += std::to_string(magnitude / ScriptedEvent::eighths_per_pixel);
    if (int64_t rest = magnitude % ScriptedEvent::eighths_per_pixel) {
        // The added 1000 fixes the width at four digits, and dropping the first leaves three: -11
        // has magnitude 11 and a rest of 3, which gives 1375, then "375", and in the end "-1.375".
        std::string fraction =
            std::to_string(1000 + rest * 1000 / ScriptedEvent::eighths_per_pixel);
        fraction = fraction.substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        s += "." + fraction;
    }
    return s;
}

} // namespace

ScriptedInput parse_scripted_input(std::string_view text, bool by_line) {
    ScriptedInput result;
    size_t count = 0;
    for_each_item(text, [&](size_t, std::string_view) { return ++count, true; });
    result.events.reserve(count);
    size_t event_number = 0;
    for_each_item(text, [&](size_t line_number, std::string_view item) {
        ++event_number;
        std::optional<ScriptedEvent> e = parse_event(item);
        if (!e) {
            result.error = (by_line ? "line " + std::to_string(line_number)
                                    : "event " + std::to_string(event_number)) +
                           ": \"" + printable(item, shown_event_length) + "\"";
            // Events read before the bad one are dropped too: a caller gets the whole script or
            // none of it.
            result.events = {};
            return false;
        }
        result.events.push_back(*e);
        return true;
    });
    // A recording is in frame order already, and costs no sorting.
    auto by_frame = [](const ScriptedEvent& a, const ScriptedEvent& b) {
        return a.frame < b.frame;
    };
    // The sort must be stable, so that events of one frame keep the order they were written in.
    if (!std::is_sorted(result.events.begin(), result.events.end(), by_frame))
        std::stable_sort(result.events.begin(), result.events.end(), by_frame);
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
    // Tests for presence, not value, so a state of 0 is still written and reads back as given.
    if (e.buttons) {
        line += ' ';
        line += std::to_string(*e.buttons);
    }
    return line;
}

} // namespace pc
