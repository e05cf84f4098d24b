// A setting or a host resource the machine cannot do without: the run stops
// before the program gets any further, with one line on stderr and exit
// status 2, so that a script can tell it from the program's own failures.
// Other stops in the middle of a run have statuses of their own
// (lost_output_status in exit_sequence.h, the last resort of KORVEL_FRAMES).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace pc {

inline constexpr int setting_error_status = 2;

// As much of a value as a stop line shows: a whole path of any usual depth,
// and a line a terminal still shows whole.
inline constexpr size_t shown_value_length = 256;

// NAME="VALUE", as every line about a setting shows it: the value escaped and
// cut to shown_value_length characters (printable), so that whatever the
// environment holds the line stays one line of bounded length.
std::string quoted_setting(std::string_view name, std::string_view value);

// "korvel: <line>", as the stop prints it.
std::string setting_error_text(std::string_view line);

// Prints "korvel: <line>" and exits with setting_error_status. Standard output
// is flushed first, so the line comes after what the program had written.
[[noreturn]] void stop_with_setting_error(std::string_view line);

// The same for any reason the machine ends a run in the middle of the
// program: "korvel: <line>" and exit with `status`, through the exit
// sequence (the writers finish their files) but without the audit, since the
// program never got to leave.
[[noreturn]] void stop_run(std::string_view line, int status);

// The same without exit(): the exit sequence runs, and no other exit
// handler, for an end where a library's own would hang (a display
// connection that is gone).
[[noreturn]] void stop_run_now(std::string_view line, int status);

} // namespace pc
