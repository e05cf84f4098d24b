// What the window's chords keep of a run: screenshots of the frame on show
// (Alt+F12 as the adapter sends it, Alt+F11 in the window's 4:3 shape) and
// a recording of the frames from one Alt+F9 to the next (an animated GIF, or
// the video KORVEL_RECORD_FORMAT names, with KORVEL_RECORD_HEIGHT and
// KORVEL_RECORD_RATE), written to KORVEL_SHOTS or the current directory. Each says in one line on
// stderr where it went, or why it could not be written; the program goes on, and a shot or a
// recording lost so makes the run end with lost_output_status.
#pragma once
#include <memory>
#include <string>

#include "pc/core/settings.h"
#include "pc/front_ends/window/window.h"
#include "pc/machine/front_end.h"

namespace pc {

// Wraps the window so that its chords act; `program` names the files.
std::unique_ptr<FrontEnd> with_keepsakes(std::unique_ptr<WindowFrontEnd> window, const Settings& s,
                                         const std::string& program);

} // namespace pc
