/*
 * Turns the strings of the environment into a Settings value, or into one line that says what is
 * wrong with them. settings_from_environment first refuses unknown names, then runs the table's
 * parser for each setting that is present, and last checks the settings against each other. A
 * parser stores its result in the Settings it is given and reports a bad value by throwing
 * BadSetting. check_setting uses the same table to try a single value. Some parsers go to the
 * disk, to probe a directory or read the input file, so a bad path shows before the run begins.
 */
#include "pc/core/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string_view>
#include <unistd.h>

#include "pc/core/decimal.h"
#include "pc/core/host_files.h"
#include "pc/core/printable.h"
#include "pc/core/setting_names.h"
#include "pc/core/stop.h"
#include "pc/core/trace_names.h"

namespace pc {
namespace {

// Carries a finished report line out of a parser, from whatever depth, to the catch in
// check_setting or settings_from_environment. The type is local to this file, so no code elsewhere
// can catch it by name: a parser must run inside one of those two try blocks.
struct BadSetting {
    std::string line;
};

// The value is shown escaped and cut (quoted_setting), so that the report
// stays one line of bounded length.
[[noreturn]] void bad(const std::string& name, const std::string& value, const char* expected) {
    // Leaves by throwing, which lets callers use the value they tested straight after the call,
    // with no else branch.
    throw BadSetting{quoted_setting(name, value) + " is not valid: expected " + expected};
}

// A directory or a file the host will not let the machine write: said with
// the host's reason.
[[noreturn]] void unwritable(const std::string& name, const std::string& value,
                             const std::string& problem) {
    throw BadSetting{quoted_setting(name, value) + " cannot be written: " + problem};
}

// `limit` is the largest value wanted. Callers whose values start at 1 test for zero themselves.
std::optional<uint64_t> parse_number(const std::string& s, uint64_t limit) {
    return parse_decimal(s, limit);
}

// Empty parts are kept: "1,,2" gives three parts and an empty string gives one, so a stray
// separator reaches the item's parser instead of vanishing.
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

// The casts matter: std::isspace is undefined for a negative char, which a non-ASCII byte can be.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Only the exact texts "0" and "1" pass; an empty value, "yes" or " 1" is refused. No return
// follows bad() because it never comes back.
bool parse_bool(const std::string& name, const std::string& v) {
    if (v == "0") return false;
    if (v == "1") return true;
    bad(name, v, "0 or 1");
}

// `v` is the piece to parse and `whole` the setting's full value, which the report quotes: in
// "1-20,x" the piece is "x", but the user sees the list as typed.
uint32_t parse_frame(const std::string& name, const std::string& whole, const std::string& v,
                     const char* expected) {
    auto n = parse_number(v, 0xFFFFFFFFu);
    if (!n || *n == 0) bad(name, whole, expected);
    // The limit above is the largest uint32_t, so the cast loses nothing.
    return uint32_t(*n);
}

// Ranges stay in the order written, and overlaps are not merged, since Settings::captures only
// asks whether some range holds a frame. "1-20,50" becomes {1, 20} and {50, 50}.
std::vector<FrameRange> parse_frame_list(const std::string& name, const std::string& v) {
    const char* expected = "a list of frame numbers and ranges from 1, such as 1-20,50";
    std::vector<FrameRange> list;
    for (const std::string& raw : split(v, ',')) {
        std::string item = trim(raw);
        // The first dash divides the item, so of "1-2-3" the upper end handed on is "2-3".
        size_t dash = item.find('-');
        FrameRange r;
        if (dash == std::string::npos) {
            r.first = r.last = parse_frame(name, v, item, expected);
        } else {
            r.first = parse_frame(name, v, trim(item.substr(0, dash)), expected);
            r.last = parse_frame(name, v, trim(item.substr(dash + 1)), expected);
            // Equal ends are a range of one frame; only a reversed range such as "20-1" is
            // refused.
            if (r.last < r.first) bad(name, v, expected);
        }
        list.push_back(r);
    }
    return list;
}

// KORVEL_INPUT: the events themselves, or "@path" for a file of them: a
// regular file, of largest_input_file bytes at most.
std::vector<ScriptedEvent> parse_input(Settings& s, const std::string& name, const std::string& v) {
    // A lone "@" counts as a file with an empty path, which read_regular_file refuses because stat
    // fails on it.
    const bool from_file = !v.empty() && v[0] == '@';
    std::string file_text;
    std::string place = name;
    if (from_file) {
        std::string path = v.substr(1);
        // For a file the report names its path, escaped and cut. For events given directly the
        // setting's name is enough, as the parser's error quotes the bad event.
        place = name + "=@" + printable(path, shown_value_length);
        std::string problem = read_regular_file(path, largest_input_file, file_text);
        if (!problem.empty()) throw BadSetting{place + " cannot be read: " + problem};
        // Set only when the events come from a file, which is how files_in_conflict knows that
        // there is an input file to protect.
        s.input_file = path;
    }
    // The second argument makes errors count lines in a file but events in a value, where line
    // numbers would say little.
    ScriptedInput input = parse_scripted_input(from_file ? file_text : v, from_file);
    if (!input.error.empty())
        throw BadSetting{place + " " + input.error + " is not valid: expected " +
                         scripted_input_form};
    // A member of a local is not moved from by a plain return, so without std::move the whole
    // script would be copied.
    return std::move(input.events);
}

uint32_t parse_clock(const std::string& name, const std::string& v) {
    const char* expected = "a time of day HH:MM:SS.hh, such as 13:45:00.00";
    // The length is tested first, which keeps the indexing here and the substr calls below inside
    // the string.
    if (v.size() != 11 || v[2] != ':' || v[5] != ':' || v[8] != '.') bad(name, v, expected);
    // Reads the two characters at `at`. Limits are inclusive, so 23:59:59.99 is the last time
    // accepted and 24:00:00.00 is refused.
    auto field = [&](size_t at, uint64_t max) {
        auto n = parse_number(v.substr(at, 2), 99);
        if (!n || *n > max) bad(name, v, expected);
        return uint32_t(*n);
    };
    uint32_t h = field(0, 23), m = field(3, 59), s = field(6, 59), hh = field(9, 99);
    // Hundredths of a second since midnight: 13:45:00.00 is 825 minutes, 49500 seconds and so
    // 4950000. The largest result, 8639999, fits easily.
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
    // A value that is only a suffix, such as "K", leaves no digits for the number parser.
    if (unit != 1) digits.pop_back();
    // Four gigabytes is more than a 32-bit program could ever address.
    const uint64_t limit = 4ull << 30;
    auto n = parse_number(digits, limit);
    // Dividing the limit keeps the product below from passing it: with M the quotient is 4096, so
    // 4096M is accepted as exactly four gigabytes and 4097M is not. That top value needs 33 bits,
    // hence the 64-bit result.
    if (!n || *n == 0 || *n > limit / unit) bad(name, v, expected);
    return *n * unit;
}

// A file to be made: named by a path that does not end in '/', and its
// directory must exist and take new files, checked now rather than when the
// first line or frame is written.
std::string parse_new_file(const std::string& name, const std::string& v) {
    // The empty test must come first, as back() on an empty string is undefined.
    if (v.empty() || v.back() == '/')
        bad(name, v, "a file path whose directory exists and is writable");
    // A file that already exists at the path passes; a directory there does not. The check creates
    // a probe file in the directory, so it touches the disk.
    if (std::string problem = new_file_problem(v); !problem.empty()) unwritable(name, v, problem);
    return v;
}

// A file name ending in .gif, .mkv, .mp4 or .webm: a value meant for
// another setting (a directory, a flag) would otherwise become a file of
// that name.
std::string parse_record_path(const std::string& name, const std::string& v) {
    // The ending is judged before the disk is asked, so a value meant for another setting is told
    // about its form and not about a missing directory.
    if (!record_format_of(v)) bad(name, v, "a file name ending in .gif, .mkv, .mp4 or .webm");
    return parse_new_file(name, v);
}

// KORVEL_RECORD_HEIGHT: a whole factor, or the height in lines.
void parse_record_height(Settings& s, const std::string& name, const std::string& v) {
    const char* expected =
        "a whole factor from 1 to 16, or an even height from 120 to 4320 lines such as 1080 or "
        "2160";
    auto n = parse_number(v, 4320);
    // Two ranges share one number: 1 to 16 is a factor, odd or even, and 120 to 4320 is a height
    // that must be even. So 3 and 1080 pass, while 17, 100 and 1081 are refused.
    if (!n || *n == 0 || (*n > 16 && (*n < 120 || *n % 2 != 0))) bad(name, v, expected);
    // One value fills just one of the two fields, and settings_from_environment later takes either
    // as a sign that the picture is scaled.
    if (*n <= 16)
        s.record_factor = uint32_t(*n);
    else
        s.record_height = uint32_t(*n);
}

// A directory files are written into: it must exist and take them now.
std::string parse_output_dir(const std::string& name, const std::string& v) {
    // Caught here so that the user reads what is expected, not the host's error for an empty path.
    if (v.empty()) bad(name, v, "a directory");
    if (std::string problem = directory_problem(v); !problem.empty()) unwritable(name, v, problem);
    return v;
}

// KORVEL_TRACE_FILTER: a comma-separated list, each a port in hex (one to
// four digits, given back as four: "3c9" is "03C9") or the beginning of a
// register's name as the trace writes it ("crtc.start_address", "dac[7]").
std::vector<std::string> parse_filter(const std::string& name, const std::string& v) {
    const char* expected =
        "a comma-separated list of ports in hex (3C9) and beginnings of register names "
        "(crtc.start_address, seq.map_mask, dac, call)";
    std::vector<std::string> items;
    size_t at = 0;
    // The bound is inclusive so that a trailing comma is seen: after "dac," `at` equals the size,
    // and one more pass finds an empty item and refuses it. An empty value is refused the same
    // way.
    while (at <= v.size()) {
        size_t comma = v.find(',', at);
        std::string item =
            v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // One past the size is what ends the loop after the last item.
        at = comma == std::string::npos ? v.size() + 1 : comma + 1;
        if (item.empty()) bad(name, v, expected);
        // A port is hex with a digit or a capital; "add" is a name though
        // it is hex, as no port the trace shows is written that way.
        const bool hex = std::all_of(item.begin(), item.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        });
        // A capital alone is enough to make a port: "DAC" is taken as port 0DAC, while "dac" goes
        // on to be tried as a name.
        const bool port_like = hex && std::any_of(item.begin(), item.end(), [](char c) {
                                   return std::isdigit(static_cast<unsigned char>(c)) ||
                                          std::isupper(static_cast<unsigned char>(c));
                               });
        const bool named = std::all_of(item.begin(), item.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' ||
                   c == '[' || c == ']';
        });
        if (port_like && item.size() <= 4) {
            std::string port(4 - item.size(), '0');
            for (char c : item) port += char(std::toupper(static_cast<unsigned char>(c)));
            items.push_back(port);
        } else if (port_like || !named) {
            // Reached by hex of more than four digits, such as "12345", and by characters outside
            // the name set. A blank is one of those: items are not trimmed here, so "dac, call" is
            // refused.
            bad(name, v, expected);
        } else if (trace_names::begins_a_name(item)) {
            items.push_back(item);
        } else {
            // A name that begins none the trace writes would pass nothing and
            // leave an empty trace without a word.
            const std::string hint =
                item.rfind("dac[", 0) == 0
                    ? "a DAC entry is dac[0] to dac[255], as the trace writes it"
                    : "did you mean " + trace_names::nearest(item) + "?";
            // Each earlier item has added exactly one entry to `items`, so its size plus one is
            // this item's place in the list, counted from 1.
            throw BadSetting{quoted_setting(name, v) + " is not valid: item " +
                             std::to_string(items.size() + 1) + ": " +
                             printable(item, shown_value_length) +
                             " begins no name the trace writes (" + hint + ")"};
        }
    }
    return items;
}

using Parser = std::function<void(Settings&, const std::string& name, const std::string& value)>;

// The order of the table is the order of parsing, so with several bad values the first one here is
// reported. A new setting needs its entry here and its name in machine_settings: without the
// second, settings_from_environment rejects the name before it gets to this table. The table is
// built once, on the first call.
const std::vector<std::pair<const char*, Parser>>& parsers() {
    static const std::vector<std::pair<const char*, Parser>> table = {
        {"KORVEL_DISPLAY",
         [](Settings& s, const std::string& n, const std::string& v) {
             if (v == "window")
                 s.display = DisplayKind::window;
             else if (v == "headless")
                 s.display = DisplayKind::headless;
             else
                 bad(n, v, "window or headless");
         }},
        {"KORVEL_TIME",
         [](Settings& s, const std::string& n, const std::string& v) {
             if (v == "real")
                 s.time = TimeKind::real;
             else if (v == "virtual")
                 s.time = TimeKind::virtual_time;
             else
                 bad(n, v, "real or virtual");
         }},
        {"KORVEL_FRAMES",
         [](Settings& s, const std::string& n, const std::string& v) {
             // The value is a single number, so it serves both as the piece to parse and as the
             // text to quote.
             s.esc_at_frame = parse_frame(n, v, v, "a frame number from 1");
         }},
        {"KORVEL_CAPTURE", [](Settings& s, const std::string& n,
                              const std::string& v) { s.capture_dir = parse_output_dir(n, v); }},
        {"KORVEL_CAPTURE_FRAMES",
         [](Settings& s, const std::string& n, const std::string& v) {
             s.capture_frames = parse_frame_list(n, v);
         }},
        {"KORVEL_INSPECT", [](Settings& s, const std::string& n,
                              const std::string& v) { s.inspect_dir = parse_output_dir(n, v); }},
        {"KORVEL_INPUT", [](Settings& s, const std::string& n,
                            const std::string& v) { s.input = parse_input(s, n, v); }},
        {"KORVEL_RECORD_INPUT",
         [](Settings& s, const std::string& n, const std::string& v) {
             s.record_input = parse_new_file(n, v);
         }},
        {"KORVEL_CLOCK", [](Settings& s, const std::string& n,
                            const std::string& v) { s.clock_hundredths = parse_clock(n, v); }},
        {"KORVEL_FPU",
         [](Settings& s, const std::string& n, const std::string& v) { s.fpu = parse_bool(n, v); }},
        {"KORVEL_MOUSE", [](Settings& s, const std::string& n,
                            const std::string& v) { s.mouse = parse_bool(n, v); }},
        {"KORVEL_MEMORY", [](Settings& s, const std::string& n,
                             const std::string& v) { s.memory_bytes = parse_memory(n, v); }},
        {"KORVEL_SCALE",
         [](Settings& s, const std::string& n, const std::string& v) {
             auto k = parse_number(v, 16);
             if (!k || *k == 0) bad(n, v, "a whole window size multiple from 1 to 16");
             s.scale = uint32_t(*k);
         }},
        {"KORVEL_FULLSCREEN", [](Settings& s, const std::string& n,
                                 const std::string& v) { s.fullscreen = parse_bool(n, v); }},
        {"KORVEL_SHOTS", [](Settings& s, const std::string& n,
                            const std::string& v) { s.shots_dir = parse_output_dir(n, v); }},
        {"KORVEL_RECORD", [](Settings& s, const std::string& n,
                             const std::string& v) { s.record_path = parse_record_path(n, v); }},
        {"KORVEL_RECORD_HEIGHT", parse_record_height},
        {"KORVEL_RECORD_RATE",
         [](Settings& s, const std::string& n, const std::string& v) {
             auto r = parse_number(v, 240);
             if (!r || *r == 0) bad(n, v, "a whole number of frames a second from 1 to 240");
             s.record_rate = uint32_t(*r);
         }},
        {"KORVEL_RECORD_ASPECT",
         [](Settings& s, const std::string& n, const std::string& v) {
             if (v == "16:9")
                 s.record_wide = true;
             else if (v == "4:3")
                 s.record_wide = false;
             else
                 bad(n, v, "4:3, or 16:9 for the 4:3 picture between black bars");
         }},
        {"KORVEL_RECORD_FORMAT",
         [](Settings& s, const std::string& n, const std::string& v) {
             // Made into a file name so that the endings and their case rule stay in
             // record_format_of alone: "MP4" is looked up as "recording.MP4". The slash test keeps
             // out a path such as "a/b.mp4", which would pass by its ending.
             auto f = record_format_of("recording." + v);
             if (!f || v.find('/') != std::string::npos) bad(n, v, "gif, mkv, mp4 or webm");
             s.chord_format = *f;
         }},
        {"KORVEL_TRACE", [](Settings& s, const std::string& n,
                            const std::string& v) { s.trace_file = parse_new_file(n, v); }},
        {"KORVEL_TRACE_FRAMES",
         [](Settings& s, const std::string& n, const std::string& v) {
             s.trace_frames = parse_frame_list(n, v);
         }},
        {"KORVEL_TRACE_FILTER", [](Settings& s, const std::string& n,
                                   const std::string& v) { s.trace_filter = parse_filter(n, v); }},
        {"KORVEL_TRACE_LINES",
         [](Settings& s, const std::string& n, const std::string& v) {
             auto k = parse_number(v, 1'000'000'000);
             if (!k || *k == 0) bad(n, v, "a number of lines from 1 to 1000000000");
             s.trace_lines = *k;
         }},
        {"KORVEL_PANEL", [](Settings& s, const std::string& n,
                            const std::string& v) { s.panel = parse_bool(n, v); }},
        {"KORVEL_BREAK",
         [](Settings& s, const std::string& n, const std::string& v) {
             // parse_write_breaks reports through this string, so it is the string that decides
             // whether the result counts. It goes through printable to keep the report to one
             // bounded line.
             std::string problem;
             s.breaks = parse_write_breaks(v, problem);
             if (!problem.empty())
                 throw BadSetting{quoted_setting(n, v) +
                                  " is not valid: " + printable(problem, shown_value_length)};
         }},
    };
    return table;
}

// A file the machine reads or writes, by the setting that names it.
struct NamedFile {
    const char* setting;
    // A reference into the Settings being checked, so a NamedFile must not outlive it.
    const std::optional<std::string>& path;
    bool written;
};

// Two settings naming one file, at least one of them to write it: the input
// script overwritten by the recording of its own replay, two writers over
// each other. Told by the files the names lead to, however they are spelt
// (same_file), and refused before anything is opened.
std::string files_in_conflict(const Settings& s) {
    // The order matters. The loops below look for a conflict only from a written file back to
    // those before it, so a file that is only read has to stand ahead of the writers, or its
    // conflicts with them go unnoticed.
    const NamedFile files[] = {
        {"KORVEL_INPUT", s.input_file, false},
        {"KORVEL_RECORD_INPUT", s.record_input, true},
        {"KORVEL_RECORD", s.record_path, true},
        {"KORVEL_TRACE", s.trace_file, true},
    };
    for (const NamedFile& later : files) {
        if (!later.path || !later.written) continue;
        for (const NamedFile& earlier : files) {
            // Stopping at the entry itself compares each pair once. It works by address, so both
            // loops must take references into the one array.
            if (&earlier == &later) break;
            if (!earlier.path || !same_file(*earlier.path, *later.path)) continue;
            // The message quotes the later setting and names the earlier one, so an input file
            // that would be overwritten is described as the file KORVEL_INPUT reads.
            return quoted_setting(later.setting, *later.path) + " is the file " + earlier.setting +
                   (earlier.written ? " writes" : " reads") + ": give each its own file";
        }
    }
    return {};
}

} // namespace

// Compares the end of the path without regard to case, so "clip.GIF" is a gif. There must be a
// name before the ending: ".gif" and "out/.gif" give nothing.
std::optional<RecordFormat> record_format_of(const std::string& path) {
    static const std::pair<const char*, RecordFormat> endings[] = {{".gif", RecordFormat::gif},
                                                                   {".mkv", RecordFormat::mkv},
                                                                   {".mp4", RecordFormat::mp4},
                                                                   {".webm", RecordFormat::webm}};
    for (const auto& [ending, format] : endings) {
        const std::string suffix = ending;
        // Refusing equal lengths as well guarantees a character before the ending, which the test
        // for '/' below reads.
        if (path.size() <= suffix.size()) continue;
        std::string tail = path.substr(path.size() - suffix.size());
        for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (tail == suffix && path[path.size() - suffix.size() - 1] != '/') return format;
    }
    return std::nullopt;
}

const char* record_format_ending(RecordFormat f) {
    switch (f) {
    case RecordFormat::gif: return "gif";
    case RecordFormat::mkv: return "mkv";
    case RecordFormat::mp4: return "mp4";
    case RecordFormat::webm: return "webm";
    }
    // Reached only by a value that is none of the enumerators; every path must return something.
    return "gif";
}

// An empty list means that every frame is captured, not that none is. Both ends of a range belong
// to it.
bool Settings::captures(uint32_t frame) const {
    if (capture_frames.empty()) return true;
    for (const FrameRange& r : capture_frames)
        if (frame >= r.first && frame <= r.last) return true;
    return false;
}

std::string check_setting(const std::string& name, const std::string& value) {
    // A scratch value: the result is thrown away and only the error kept. Checks between settings,
    // such as two naming one file, are not made here, but the parser's work on the disk is.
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
    // Also the answer for a name that is_known_setting_name accepts but the table has no parser
    // for.
    return name + " is not a setting of this machine";
}

// `given` returns null for a setting that is absent. Asking it, and not the parsed fields, tells
// what the user actually set, and lets the caller choose where the names are looked up.
std::string trace_settings_unused(const Settings& s,
                                  const std::function<const char*(const char*)>& given) {
    if (s.trace_file) return {};
    std::string names;
    for (const char* name : {"KORVEL_TRACE_FRAMES", "KORVEL_TRACE_FILTER", "KORVEL_TRACE_LINES"}) {
        if (!given(name)) continue;
        if (!names.empty()) names += ", ";
        names += name;
    }
    if (names.empty()) return {};
    // Said rather than refused: the value was good, and a run without the
    // trace is still the run asked for.
    return names + " without KORVEL_TRACE: no trace is written";
}

std::string check_setting_name(const std::string& name) {
    // The prefix is not tested here; settings_from_environment passes on only names that begin
    // with it.
    if (is_known_setting_name(name)) return {};
    return "unknown setting " + printable(name, shown_value_length) + " (did you mean " +
           nearest_setting_name(name) + "?)";
}

Settings settings_from_environment() {
    Settings s;
    // environ is an array of "NAME=value" strings ended by a null pointer.
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text = *entry;
        std::string name(text.substr(0, text.find('=')));
        // rfind from position 0 can match only at the start, which makes it a prefix test that
        // does not search the rest.
        if (name.rfind(setting_prefix, 0) != 0) continue;
        std::string problem = check_setting_name(name);
        // All names are checked before the first value is parsed, so a misspelt name is reported
        // before a parser probes a directory or reads a file.
        if (!problem.empty()) stop_with_setting_error(problem);
    }
    for (const auto& [name, parse] : parsers()) {
        const char* value = std::getenv(name);
        // Only an absent variable is skipped. One set to nothing goes to its parser, so
        // "KORVEL_FPU=" is refused and not taken as the default.
        if (!value) continue;
        try {
            parse(s, name, value);
        } catch (const BadSetting& e) {
            stop_with_setting_error(e.line);
        }
    }
    // Has to wait until all parsers have run, since it compares the paths they stored.
    if (std::string problem = files_in_conflict(s); !problem.empty())
        stop_with_setting_error(problem);
    if (std::string note = trace_settings_unused(s, [](const char* n) { return std::getenv(n); });
        !note.empty()) {
        // Only a note on stderr: the run goes on with the settings as they are.
        std::fprintf(stderr, "%s\n", setting_error_text(note).c_str());
        std::fflush(stderr);
    }
    // Unscaled, a video keeps the mode's own pixels, which are not square:
    // there is no picture of a height to put between the bars.
    if (s.record_wide && !s.record_height && !s.record_factor)
        stop_with_setting_error("KORVEL_RECORD_ASPECT=\"16:9\" needs KORVEL_RECORD_HEIGHT: only "
                                "a scaled picture is pillarboxed");
    return s;
}

} // namespace pc
