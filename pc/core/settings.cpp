#include "pc/core/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/core/stop.h"

namespace pc {
namespace {

struct BadSetting {
    std::string line;
};

[[noreturn]] void bad(const std::string& name, const std::string& value, const char* expected) {
    throw BadSetting{name + "=\"" + value + "\" is not valid: expected " + expected};
}

// Unsigned decimal without sign, blanks or trailing text, within `limit`.
std::optional<uint64_t> parse_number(const std::string& s, uint64_t limit) {
    if (s.empty() || s.size() > 20) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        uint64_t d = uint64_t(c - '0');
        if (d > limit || v > (limit - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

bool parse_bool(const std::string& name, const std::string& v) {
    if (v == "0") return false;
    if (v == "1") return true;
    bad(name, v, "0 or 1");
}

uint32_t parse_frame(const std::string& name, const std::string& whole, const std::string& v,
                     const char* expected) {
    auto n = parse_number(v, 0xFFFFFFFFu);
    if (!n || *n == 0) bad(name, whole, expected);
    return uint32_t(*n);
}

std::vector<FrameRange> parse_frame_list(const std::string& name, const std::string& v) {
    const char* expected = "a list of frame numbers and ranges from 1, such as 1-20,50";
    std::vector<FrameRange> list;
    for (const std::string& raw : split(v, ',')) {
        std::string item = trim(raw);
        size_t dash = item.find('-');
        FrameRange r;
        if (dash == std::string::npos) {
            r.first = r.last = parse_frame(name, v, item, expected);
        } else {
            r.first = parse_frame(name, v, trim(item.substr(0, dash)), expected);
            r.last = parse_frame(name, v, trim(item.substr(dash + 1)), expected);
            if (r.last < r.first) bad(name, v, expected);
        }
        list.push_back(r);
    }
    return list;
}

std::optional<int32_t> parse_signed(const std::string& s) {
    if (s.empty()) return std::nullopt;
    bool neg = s[0] == '-';
    size_t start = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    auto n = parse_number(s.substr(start), 1u << 20);
    if (!n) return std::nullopt;
    return neg ? -int32_t(*n) : int32_t(*n);
}

std::vector<ScriptedEvent> parse_input(const std::string& name, const std::string& v) {
    const char* expected =
        "events separated by ';', each FRAME:key XX (a scan-code byte in hex) or "
        "FRAME:mouse DX DY [BUTTONS]";
    std::vector<ScriptedEvent> events;
    for (const std::string& raw : split(v, ';')) {
        std::string item = trim(raw);
        if (item.empty()) continue;
        size_t colon = item.find(':');
        if (colon == std::string::npos) bad(name, v, expected);
        ScriptedEvent e;
        e.frame = parse_frame(name, v, trim(item.substr(0, colon)), expected);
        std::istringstream words(item.substr(colon + 1));
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() == 2 && w[0] == "key") {
            const std::string& hex = w[1];
            if (hex.empty() || hex.size() > 2 ||
                !std::all_of(hex.begin(), hex.end(),
                             [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
                bad(name, v, expected);
            e.kind = ScriptedEvent::Kind::key;
            e.scan_code = uint8_t(std::strtoul(hex.c_str(), nullptr, 16));
        } else if ((w.size() == 3 || w.size() == 4) && w[0] == "mouse") {
            auto dx = parse_signed(w[1]), dy = parse_signed(w[2]);
            if (!dx || !dy) bad(name, v, expected);
            e.kind = ScriptedEvent::Kind::mouse;
            e.dx = *dx;
            e.dy = *dy;
            if (w.size() == 4) {
                auto b = parse_number(w[3], 3);
                if (!b) bad(name, v, expected);
                e.buttons = uint8_t(*b);
            }
        } else {
            bad(name, v, expected);
        }
        events.push_back(e);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return events;
}

uint32_t parse_clock(const std::string& name, const std::string& v) {
    const char* expected = "a time of day HH:MM:SS.hh, such as 13:45:00.00";
    if (v.size() != 11 || v[2] != ':' || v[5] != ':' || v[8] != '.') bad(name, v, expected);
    auto field = [&](size_t at, uint64_t max) {
        auto n = parse_number(v.substr(at, 2), 99);
        if (!n || *n > max) bad(name, v, expected);
        return uint32_t(*n);
    };
    uint32_t h = field(0, 23), m = field(3, 59), s = field(6, 59), hh = field(9, 99);
    return ((h * 60 + m) * 60 + s) * 100 + hh;
}

uint64_t parse_memory(const std::string& name, const std::string& v) {
    const char* expected = "a byte count with an optional K or M suffix, such as 640K or 64M";
    if (v.empty()) bad(name, v, expected);
    uint64_t unit = 1;
    std::string digits = v;
    char last = v.back();
    if (last == 'K' || last == 'k') unit = 1024;
    if (last == 'M' || last == 'm') unit = 1024 * 1024;
    if (unit != 1) digits.pop_back();
    // Four gigabytes is more than a 32-bit program could ever address.
    const uint64_t limit = 4ull << 30;
    auto n = parse_number(digits, limit);
    if (!n || *n == 0 || *n > limit / unit) bad(name, v, expected);
    return *n * unit;
}

// A file to be created: its directory must exist and take new files.
std::string parse_new_file(const std::string& name, const std::string& v) {
    const char* expected = "a file path whose directory exists and is writable";
    if (v.empty() || v.back() == '/') bad(name, v, expected);
    size_t slash = v.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : v.substr(0, slash);
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(dir.c_str(), W_OK | X_OK) != 0)
        bad(name, v, expected);
    if (stat(v.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) bad(name, v, expected);
    return v;
}

using Parser = std::function<void(Settings&, const std::string& name, const std::string& value)>;

const std::vector<std::pair<const char*, Parser>>& parsers() {
    static const std::vector<std::pair<const char*, Parser>> table = {
        {"KORVEL_DISPLAY",
         [](Settings& s, const std::string& n, const std::string& v) {
             if (v == "window") s.display = DisplayKind::window;
             else if (v == "headless") s.display = DisplayKind::headless;
             else bad(n, v, "window or headless");
         }},
        {"KORVEL_TIME",
         [](Settings& s, const std::string& n, const std::string& v) {
             if (v == "real") s.time = TimeKind::real;
             else if (v == "virtual") s.time = TimeKind::virtual_time;
             else bad(n, v, "real or virtual");
         }},
        {"KORVEL_FRAMES",
         [](Settings& s, const std::string& n, const std::string& v) {
             s.esc_at_frame = parse_frame(n, v, v, "a frame number from 1");
         }},
        {"KORVEL_CAPTURE",
         [](Settings& s, const std::string& n, const std::string& v) {
             if (v.empty()) bad(n, v, "a directory");
             s.capture_dir = v;
         }},
        {"KORVEL_CAPTURE_FRAMES",
         [](Settings& s, const std::string& n, const std::string& v) {
             s.capture_frames = parse_frame_list(n, v);
         }},
        {"KORVEL_INPUT",
         [](Settings& s, const std::string& n, const std::string& v) { s.input = parse_input(n, v); }},
        {"KORVEL_CLOCK",
         [](Settings& s, const std::string& n, const std::string& v) {
             s.clock_hundredths = parse_clock(n, v);
         }},
        {"KORVEL_FPU",
         [](Settings& s, const std::string& n, const std::string& v) { s.fpu = parse_bool(n, v); }},
        {"KORVEL_MOUSE",
         [](Settings& s, const std::string& n, const std::string& v) { s.mouse = parse_bool(n, v); }},
        {"KORVEL_MEMORY",
         [](Settings& s, const std::string& n, const std::string& v) {
             s.memory_bytes = parse_memory(n, v);
         }},
        {"KORVEL_SCALE",
         [](Settings& s, const std::string& n, const std::string& v) {
             auto k = parse_number(v, 16);
             if (!k || *k == 0) bad(n, v, "a whole window size multiple from 1 to 16");
             s.scale = uint32_t(*k);
         }},
        {"KORVEL_FULLSCREEN",
         [](Settings& s, const std::string& n, const std::string& v) {
             s.fullscreen = parse_bool(n, v);
         }},
        {"KORVEL_TRACE",
         [](Settings& s, const std::string& n, const std::string& v) {
             s.trace_file = parse_new_file(n, v);
         }},
    };
    return table;
}

} // namespace

bool Settings::captures(uint32_t frame) const {
    if (capture_frames.empty()) return true;
    for (const FrameRange& r : capture_frames)
        if (frame >= r.first && frame <= r.last) return true;
    return false;
}

std::string check_setting(const std::string& name, const std::string& value) {
    Settings s;
    for (const auto& [n, parse] : parsers()) {
        if (name != n) continue;
        try {
            parse(s, name, value);
        } catch (const BadSetting& e) {
            return e.line;
        }
        return {};
    }
    return name + " is not a setting of this machine";
}

Settings settings_from_environment() {
    Settings s;
    for (const auto& [name, parse] : parsers()) {
        const char* value = std::getenv(name);
        if (!value) continue;
        try {
            parse(s, name, value);
        } catch (const BadSetting& e) {
            stop_with_setting_error(e.line);
        }
    }
    return s;
}

} // namespace pc
