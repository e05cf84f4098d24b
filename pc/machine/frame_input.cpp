/*
 * Feeds scripted, host and forced Esc input to the keyboard controller and mouse driver at frame
 * starts. Without a recorder, host mouse input reaches the driver at once; with one, it waits for
 * frame_started, so that each event is recorded under the frame in which it was given. A frame
 * gives its script events first, then held key bytes, then held mouse reports, then the Esc.
 */
#include "pc/machine/frame_input.h"

#include <utility>

#include "pc/core/exit_sequence.h"
#include "pc/core/journal.h"
#include "pc/core/stop.h"
#include "pc/devices/keyboard.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/firmware/mouse_driver.h"
#include "pc/machine/input_recorder.h"
#include "platform/scan_codes.h"

namespace pc {

// A recording is exact only if a motion it writes is a whole number of
// mickeys and reads back as the same number.
static_assert(MouseDriver::mickeys_per_pixel == ScriptedEvent::eighths_per_pixel);

FrameInput::FrameInput(const Settings& settings, uint32_t start_time_of_day,
                       KeyboardController& controller, Keyboard& keyboard, MouseDriver& mouse)
    : settings_(settings), controller_(controller), keyboard_(keyboard), mouse_(mouse) {
    if (settings_.record_input) {
        recorder_ = std::make_unique<InputRecorder>(*settings_.record_input, start_time_of_day);
        keyboard_.hold_bytes();
    }
}

FrameInput::~FrameInput() = default;

void FrameInput::host_mouse_motion(int32_t dx, int32_t dy) {
    if (!recorder_) {
        mouse_.move(dx, dy);
        return;
    }
    ScriptedEvent e;
    e.kind = ScriptedEvent::Kind::mouse;
    // Host counts go in unscaled: the static_assert above makes one mickey one eighth of a pixel.
    e.dx_eighths = dx;
    e.dy_eighths = dy;
    held_mouse_.push_back(e); // with the buttons as they are when it is given
}

void FrameInput::host_mouse_buttons(uint8_t buttons) {
    if (!recorder_) {
        mouse_.set_buttons(buttons);
        return;
    }
    ScriptedEvent e;
    e.kind = ScriptedEvent::Kind::mouse;
    e.buttons = buttons;
    held_mouse_.push_back(e);
}

void FrameInput::give_key(uint32_t frame, uint8_t byte) {
    controller_.feed(byte);
    if (!recorder_) return;
    ScriptedEvent e;
    e.frame = frame;
    e.scan_code = byte;
    if (std::string problem = recorder_->record(e); !problem.empty())
        stop_run(problem, lost_output_status);
}

void FrameInput::give_mouse(uint32_t frame, const ScriptedEvent& report) {
    // A held motion carries no buttons, so it takes the driver's current ones, and the recording
    // gets them written out.
    uint8_t buttons = report.buttons.value_or(mouse_.buttons());
    mouse_.report(report.dx_eighths, report.dy_eighths, buttons);
    if (!recorder_) return;
    ScriptedEvent e = report;
    e.frame = frame;
    e.buttons = buttons;
    if (std::string problem = recorder_->record(e); !problem.empty())
        stop_run(problem, lost_output_status);
}

void FrameInput::frame_started(uint32_t frame) {
    const auto& events = settings_.input;
    // The index only moves forward, so events must be in frame order: one for frame 5 listed after
    // one for frame 9 waits until 9. An event whose frame has passed is given now and recorded
    // under the present frame.
    while (next_script_event_ < events.size() && events[next_script_event_].frame <= frame) {
        const ScriptedEvent& e = events[next_script_event_++];
        if (e.kind == ScriptedEvent::Kind::key)
            give_key(frame, e.scan_code);
        else
            give_mouse(frame, e);
    }
    if (recorder_) {
        for (uint8_t byte : keyboard_.take_held()) give_key(frame, byte);
        for (const ScriptedEvent& report : std::exchange(held_mouse_, {}))
            give_mouse(frame, report);
    }
    if (!settings_.esc_at_frame) return;
    const uint32_t esc_at = *settings_.esc_at_frame;
    if (frame == esc_at) give_key(frame, code_of(Key::escape));
    // The first test keeps the unsigned difference from wrapping: at frame 40 with esc_at 100 it
    // would be 4294967236.
    if (frame > esc_at && frame - esc_at >= frames_grace)
        stop_run(format("KORVEL_FRAMES=%u: the program did not leave within %u frames of the Esc; "
                        "the run ends here",
                        esc_at, frames_grace),
                 frames_overrun_status);
}

} // namespace pc
