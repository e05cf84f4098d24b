// The command line every tool answers the same way: --help and --version,
// any other word that starts with '-' refused, and "--" to end the options
// for an operand that starts with one.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace command_line {

struct Tool {
    std::string name;  // as typed, e.g. "mktrigdat"
    std::string usage; // the usage line, "usage: NAME ..." without the newline
    std::string help;  // what --help prints after the usage line
};

// Answers --help (usage and help on standard output, status 0) and --version
// (status 0), refuses an unknown option, and otherwise returns what body makes
// of the operands.
int run(const Tool& tool, int argc, char** argv,
        const std::function<int(const std::vector<std::string>& operands)>& body);

// The usage line on standard error; returns the status of a refused command
// line, 2.
int refuse(const Tool& tool);

// Writes data to path through output_file::write; a failure is one line on
// standard error naming the file and the reason. Returns the exit status, 0 or 1.
int write_output(const Tool& tool, const std::string& path, const void* data, size_t size);

} // namespace command_line
