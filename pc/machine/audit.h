// The audit at exit: what a program left behind that any DOS program must
// give back before it exits (a vector, the mouse's handler, callbacks, the
// screen's mode), one line each.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class DpmiHost;
class Machine;
class MouseDriver;

// The status a clean exit becomes when the audit finds something left behind.
inline constexpr int audit_status = 3;

// What is left behind now, one line each; empty when nothing is.
std::vector<std::string> audit(const DpmiHost& dpmi, const MouseDriver& mouse, uint8_t video_mode);

// Makes the audit of `m` the last step of the exit sequence: after the
// writers have finished, so that its lines come after theirs and a
// recording is whole whatever it finds. Its lines go to stderr, and a clean
// exit becomes audit_status.
void audit_at_exit_of(const Machine& m);

} // namespace pc
