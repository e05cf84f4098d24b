// KORVEL_RECORD_INPUT: every key byte and mouse report the machine gives the
// program, written as scripted input with the frame it was given at, after a
// header line with the session's start clock. Replayed with that clock
// (KORVEL_INPUT=@file), the program gets the same input at the same points
// of the same frames and so draws the same frames.
//
// Each event is one write of one whole line, so that a reader never meets a
// partial line and a session that is killed keeps every event it had.
#pragma once
#include <cstdint>
#include <string>

#include "pc/core/scripted_input.h"

namespace pc {

class InputRecorder {
  public:
    // Creates or empties the file and writes the header. On failure the run
    // stops at once (status 2) with a line naming KORVEL_RECORD_INPUT, and a
    // file that did not exist before is removed again.
    InputRecorder(const std::string& path, uint32_t start_time_of_day);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Appends one event. Empty on success, else why it could not be written.
    std::string record(const ScriptedEvent& e);

  private:
    std::string write_line(const std::string& line);

    std::string path_;
    int fd_ = -1;
};

// "HH:MM:SS.hh", as KORVEL_CLOCK reads it.
std::string clock_setting_text(uint32_t hundredths_since_midnight);

} // namespace pc
