// What a program of ours answers to --help and --version (at once, on
// standard output, without starting the machine) and how it refuses other
// arguments (one line naming the argument refused, then the usage, status 2).
// Each program's tests call these with its own words, written out there.
#pragma once
#include <string>
#include <vector>

namespace test {

// Runs `program --help` and `program --version` under a machine setting
// that the machine refuses at start, and with a capture folder: an answer
// that started the machine would end with status 2 or leave a frame.
void expect_help_and_version(const std::string& program, const std::string& usage,
                             const std::string& version);

// A list of arguments and the one line on standard error that refuses them.
struct RefusedArguments {
    std::vector<std::string> arguments;
    std::string line;
};

// Runs the program with each list of arguments: each is refused with its
// line alone on standard error and status 2, before any frame.
void expect_arguments_refused(const std::string& program,
                              const std::vector<RefusedArguments>& cases);

} // namespace test
