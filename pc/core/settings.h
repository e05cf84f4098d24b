// The machine's settings: what the hardware would have been, read from the
// environment once when the machine is built.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/core/scripted_input.h"
#include "pc/core/write_breaks.h"

namespace pc {

enum class DisplayKind { automatic, window, headless };
enum class TimeKind { automatic, real, virtual_time };

// What KORVEL_RECORD writes, by its file name's ending: an animated GIF, or a
// video: lossless (.mkv) or for sites (.mp4, .webm).
enum class RecordFormat { gif, mkv, mp4, webm };

// A closed range of frame numbers for KORVEL_CAPTURE_FRAMES.
struct FrameRange {
    uint32_t first = 0, last = 0;
};

struct Settings {
    DisplayKind display = DisplayKind::automatic;
    TimeKind time = TimeKind::automatic;
    std::optional<uint32_t> esc_at_frame;     // KORVEL_FRAMES
    std::optional<std::string> capture_dir;   // KORVEL_CAPTURE
    std::vector<FrameRange> capture_frames;   // empty: every frame
    std::vector<ScriptedEvent> input;         // KORVEL_INPUT, in frame order
    std::optional<std::string> input_file;    // KORVEL_INPUT=@file: the file read
    std::optional<std::string> record_input;  // KORVEL_RECORD_INPUT: a file to write
    std::optional<uint32_t> clock_hundredths; // KORVEL_CLOCK, since midnight
    bool fpu = true;                          // KORVEL_FPU
    bool mouse = true;                        // KORVEL_MOUSE
    uint64_t memory_bytes = 64ull << 20;      // KORVEL_MEMORY
    std::optional<uint32_t> scale;            // KORVEL_SCALE
    bool fullscreen = false;                  // KORVEL_FULLSCREEN
    std::optional<std::string> shots_dir;     // KORVEL_SHOTS: where the window's screenshots go
    std::optional<std::string> record_path;   // KORVEL_RECORD: a GIF or a video of the frames
    std::optional<uint32_t> record_factor;    // KORVEL_RECORD_HEIGHT as a whole factor
    std::optional<uint32_t> record_height;    // KORVEL_RECORD_HEIGHT in lines
    std::optional<uint32_t> record_rate;      // KORVEL_RECORD_RATE: frames a second
    bool record_wide = false;                 // KORVEL_RECORD_ASPECT=16:9: pillarboxed
    RecordFormat chord_format = RecordFormat::gif; // KORVEL_RECORD_FORMAT: the window's chord
    std::optional<std::string> inspect_dir;        // KORVEL_INSPECT: snapshots of the VGA
    std::optional<std::string> trace_file;         // KORVEL_TRACE: the port trace
    std::vector<FrameRange> trace_frames;          // KORVEL_TRACE_FRAMES; empty: every frame
    // KORVEL_TRACE_FILTER: ports ("03C9") and beginnings of register names
    // ("crtc.start_address", "dac", "call"); empty: every access.
    std::vector<std::string> trace_filter;
    std::optional<uint64_t> trace_lines; // KORVEL_TRACE_LINES: the file's line limit
    std::vector<WriteBreak> breaks;      // KORVEL_BREAK: writes to stop at
    bool panel = false;                  // KORVEL_PANEL: the window's inspector from the start

    // Whether frame `frame` is captured (and inspected): KORVEL_CAPTURE_FRAMES.
    bool captures(uint32_t frame) const;
};

// The format a recording to `path` has by its ending (any case), if any.
std::optional<RecordFormat> record_format_of(const std::string& path);
// The ending of a format's files, without the dot: "gif", "mkv", ...
const char* record_format_ending(RecordFormat f);

// Reads every KORVEL_ variable. A bad value is reported in one line naming the
// variable and the accepted form, and the process ends with status 2; so is
// a KORVEL_ name that is no setting, with the nearest one that is, a
// directory or file to write that the host would not let be written, and two
// settings naming one file where one of them writes it.
Settings settings_from_environment();

// The trace's own settings given without KORVEL_TRACE, which they shape: a
// line saying so ("KORVEL_TRACE_FILTER without KORVEL_TRACE: no trace is
// written"), or empty. `given` is the environment's value of a name, or
// null. settings_from_environment says this line on standard error and goes on.
std::string trace_settings_unused(const Settings& s,
                                  const std::function<const char*(const char*)>& given);

// Why the environment's KORVEL_ name `name` is not one the machine knows
// (naming the nearest that is), or empty when it is a setting of the machine
// or a variable of the project's own tools.
std::string check_setting_name(const std::string& name);

// The same parse, for one variable's text; returns the error line instead of
// exiting (empty when the value is good). Used by the tests of each form.
std::string check_setting(const std::string& name, const std::string& value);

} // namespace pc
