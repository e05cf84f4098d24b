// The input a program is given at each frame start: the events of the
// script (KORVEL_INPUT), the Esc of KORVEL_FRAMES, and while the input is
// recorded (KORVEL_RECORD_INPUT) everything the host sent since the previous
// frame start, written to the recording as it is given.
//
// Host input given mid-frame could not be put back at the same bus access in
// a replay; given at the frame start, a replay of the recording gives each
// byte and report at the same point of the same frame as the live run did.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/core/scripted_input.h"
#include "pc/core/settings.h"

namespace pc {

class InputRecorder;
class Keyboard;
class KeyboardController;
class MouseDriver;

// The status of a run that KORVEL_FRAMES ended because its program did not
// leave on the Esc (see FrameInput::frames_grace).
inline constexpr int frames_overrun_status = 6;

class FrameInput {
  public:
    // The frames a program has to leave after the Esc of KORVEL_FRAMES
    // (ten seconds at 60 Hz: room for a fade-out) before the machine ends
    // the run itself, so that a bounded run ends even when the program
    // never takes the Esc (a key held for ever, a lone E0 prefix).
    static constexpr uint32_t frames_grace = 600;

    // With KORVEL_RECORD_INPUT the recording starts here (a file that cannot
    // be written stops the run) and the keyboard holds its bytes back for
    // the frame start.
    FrameInput(const Settings& settings, uint32_t start_time_of_day, KeyboardController& controller,
               Keyboard& keyboard, MouseDriver& mouse);
    ~FrameInput();
    FrameInput(const FrameInput&) = delete;
    FrameInput& operator=(const FrameInput&) = delete;

    // A front end's pointer: a motion in mickeys, a change of buttons. The
    // mouse gets them at once, or, while the input is recorded, at the next
    // frame start, as the keyboard's bytes then are.
    void host_mouse_motion(int32_t dx_mickeys, int32_t dy_mickeys);
    void host_mouse_buttons(uint8_t buttons);

    // Frame `frame` starts: the one point of a frame where input is given.
    void frame_started(uint32_t frame);

  private:
    void give_key(uint32_t frame, uint8_t byte);
    void give_mouse(uint32_t frame, const ScriptedEvent& report);

    const Settings& settings_;
    KeyboardController& controller_;
    Keyboard& keyboard_;
    MouseDriver& mouse_;
    size_t next_script_event_ = 0;
    std::unique_ptr<InputRecorder> recorder_; // KORVEL_RECORD_INPUT
    std::vector<ScriptedEvent> held_mouse_;   // host reports for the next frame start
};

} // namespace pc
