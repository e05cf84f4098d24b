// What a fatal error leaves on standard error: one line naming the program,
// after the banner on the text screen (standard output).
#pragma once
#include <cerrno>
#include <string>

namespace test {

// The line of a fatal error in a child of this test process, which is named
// as the test program was started. `message` is given as it should read, its
// line breaks already made spaces.
inline std::string fatal_line(const std::string& message) {
    return std::string(program_invocation_short_name) + ": " + message + "\n";
}

} // namespace test
