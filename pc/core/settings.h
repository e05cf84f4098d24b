// The machine's settings: what the hardware would have been, read from the
// environment once when the machine is built.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc {

enum class DisplayKind { automatic, window, headless };
enum class TimeKind { automatic, real, virtual_time };

// One scripted event of KORVEL_INPUT, taken at the start of frame `frame`.
struct ScriptedEvent {
    enum class Kind { key, mouse } kind = Kind::key;
    uint32_t frame = 0;
    uint8_t scan_code = 0;   // key
    int32_t dx = 0, dy = 0;  // mouse motion, in host pixels of the emulated screen
    std::optional<uint8_t> buttons; // mouse: bit 0 left, bit 1 right; absent = unchanged
};

// A closed range of frame numbers for KORVEL_CAPTURE_FRAMES.
struct FrameRange {
    uint32_t first = 0, last = 0;
};

struct Settings {
    DisplayKind display = DisplayKind::automatic;
    TimeKind time = TimeKind::automatic;
    std::optional<uint32_t> esc_at_frame;       // KORVEL_FRAMES
    std::optional<std::string> capture_dir;     // KORVEL_CAPTURE
    std::vector<FrameRange> capture_frames;     // empty: every frame
    std::vector<ScriptedEvent> input;           // KORVEL_INPUT, in frame order
    std::optional<uint32_t> clock_hundredths;   // KORVEL_CLOCK, since midnight
    bool fpu = true;                            // KORVEL_FPU
    bool mouse = true;                          // KORVEL_MOUSE
    uint64_t memory_bytes = 64ull << 20;        // KORVEL_MEMORY
    std::optional<uint32_t> scale;              // KORVEL_SCALE
    bool fullscreen = false;                    // KORVEL_FULLSCREEN
    std::optional<std::string> trace_file;      // KORVEL_TRACE: the port trace

    bool captures(uint32_t frame) const;
};

// Reads every KORVEL_ variable. A bad value is reported in one line naming the
// variable and the accepted form, and the process ends with status 2.
Settings settings_from_environment();

// The same parse, for one variable's text; returns the error line instead of
// exiting (empty when the value is good). Used by the tests of each form.
std::string check_setting(const std::string& name, const std::string& value);

} // namespace pc
