// Text from outside (a setting's value, a line of a file) made safe to show
// inside quotes in one line of a report: a newline or a terminal's escape in
// it must not reach the terminal, and a value of any length gives a line of
// bounded length.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace pc {

// `text` cut to `limit` characters (with "..." when cut), with control and
// non-ASCII bytes, quotes and backslashes escaped as \xNN.
std::string printable(std::string_view text, size_t limit);

} // namespace pc
