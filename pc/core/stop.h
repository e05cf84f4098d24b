// A setting or a host resource the machine cannot do without: the run stops
// before the program gets any further, with one line on stderr and exit
// status 2, so that a script can tell it from the program's own failures.
#pragma once
#include <string>
#include <string_view>

namespace pc {

inline constexpr int setting_error_status = 2;

// "korvel: <line>", as the stop prints it.
std::string setting_error_text(std::string_view line);

// Prints "korvel: <line>" and exits with setting_error_status. Standard output
// is flushed first, so the line comes after what the program had written.
[[noreturn]] void stop_with_setting_error(std::string_view line);

} // namespace pc
