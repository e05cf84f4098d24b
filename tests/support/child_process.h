// Running code or programs in a child process and capturing what it leaves
// behind: standard output, standard error and the exit status. Paths that end
// the process (fatal errors, the audit at exit) are tested this way.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test {

struct ChildResult {
    int status = -1; // exit status, or 128 + signal number when killed
    std::string out, err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs body in a fork with the environment added, then exits with status 0
// (through exit(), so the machine's audit runs as at the end of a program).
ChildResult run_in_child(const std::function<void()>& body, const Environment& env = {});

// Runs an executable with arguments and the environment added, in `dir` when
// it is not empty.
ChildResult run_program(const std::string& path, const std::vector<std::string>& args,
                        const Environment& env = {}, const std::string& dir = {});

} // namespace test
