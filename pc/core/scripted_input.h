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
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// One scripted event, taken at the start of frame `frame`.
struct ScriptedEvent {
    // A motion is kept in the text's finest step, so that a recording reads
    // back to exactly the reports it was made of.
    static constexpr int32_t eighths_per_pixel = 8;

    // Laid out in 16 bytes: a long recording is kept whole in memory.
    enum class Kind : uint8_t { key, mouse } kind = Kind::key;
    uint8_t scan_code = 0;          // key
    std::optional<uint8_t> buttons; // mouse: bits as above; absent = unchanged
    uint32_t frame = 0;
    int32_t dx_eighths = 0; // mouse motion, in eighths of a pixel
    int32_t dy_eighths = 0;
};
static_assert(sizeof(ScriptedEvent) == 16);

// The most a file of scripted input may hold: hours of a recorded session,
// the mouse moving in every frame. Read, it takes its own size and
// sizeof(ScriptedEvent) an event of memory.
inline constexpr size_t largest_input_file = size_t(16) << 20;

// The accepted form, for error lines.
extern const char scripted_input_form[];

struct ScriptedInput {
    std::vector<ScriptedEvent> events; // in frame order, same frames as written
    // Empty when all was read; else which event is bad, by its place
    // ("event 3" or "line 7") and its text, made safe to print on one line.
    std::string error;
};

// Parses text. `by_line` counts places by line (a file) rather than by event
// (a setting's value). The events take sizeof(ScriptedEvent) each and no
// more: they are counted before they are read.
ScriptedInput parse_scripted_input(std::string_view text, bool by_line);

// The line a recording writes for one event, without its line end; it reads
// back to the same event.
std::string format_scripted_event(const ScriptedEvent& e);

} // namespace pc
