// Scripted input: keyboard bytes and mouse reports given to the machine at
// the start of numbered frames, written as text (KORVEL_INPUT, or a file of
// it) and read back exactly as a recording of a live session writes it.
//
//   FRAME:key XX                 one scan-code byte, in hex
//   FRAME:mouse DX DY [BUTTONS]  a motion in pixels of the emulated screen,
//                                in steps of an eighth (1.375), and the
//                                buttons after it (1 left, 2 right, 4 middle)
//
// Events are separated by ';' or by line ends; '#' starts a comment that runs
// to the end of its line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc {

// One scripted event, taken at the start of frame `frame`.
struct ScriptedEvent {
    // A motion is kept in the text's finest step, so that a recording reads
    // back to exactly the reports it was made of.
    static constexpr int32_t eighths_per_pixel = 8;

    enum class Kind { key, mouse } kind = Kind::key;
    uint32_t frame = 0;
    uint8_t scan_code = 0;  // key
    int32_t dx_eighths = 0; // mouse motion, in eighths of a pixel
    int32_t dy_eighths = 0;
    std::optional<uint8_t> buttons; // mouse: bits as above; absent = unchanged
};

// The accepted form, for error lines.
extern const char scripted_input_form[];

struct ScriptedInput {
    std::vector<ScriptedEvent> events; // in frame order, same frames as written
    // Empty when all was read; else which event is bad, by its place
    // ("event 3" or "line 7") and its text, made safe to print on one line.
    std::string error;
};

// Parses text. `by_line` counts places by line (a file) rather than by event
// (a setting's value).
ScriptedInput parse_scripted_input(const std::string& text, bool by_line);

// The line a recording writes for one event, without its line end; it reads
// back to the same event.
std::string format_scripted_event(const ScriptedEvent& e);

// `text` cut to `limit` characters (with "..." when cut), with control and
// non-ASCII bytes, quotes and backslashes escaped as \xNN: safe to show in
// quotes on one line.
std::string printable(const std::string& text, size_t limit);

} // namespace pc
