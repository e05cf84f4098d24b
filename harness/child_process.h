// Running code or programs in a child process and capturing what it leaves
// behind: standard output, standard error and the exit status. The tests run
// the paths that end the process (fatal errors, the audit at exit) and the
// programs this way; the benchmarks run the programs they measure this way.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace harness {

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

// A child started without waiting for it, for tests that act on a running
// program (signals, input, screenshots). Its output is collected by finish().
struct Started {
    int pid = -1;
    int out_fd = -1, err_fd = -1;
};

Started start_in_child(const std::function<void()>& body, const Environment& env = {});
Started start_program(const std::string& path, const std::vector<std::string>& args,
                      const Environment& env = {}, const std::string& dir = {});
// Whether the child is still running (it is not reaped).
bool running(const Started& child);
// Waits for the child to end, at most `seconds`; a child still running then
// is killed (status 128 + 9) and `timed_out` is set.
ChildResult finish(Started& child, double seconds = 30, bool* timed_out = nullptr);

} // namespace harness
