// Running a built program as the benchmarks measure it: in a directory, with
// machine settings, its standard output discarded and its standard error
// kept, through korvel_measure, in a child process (harness/child_process.h).
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Environment variables to set for the program. The program gets no other
// KORVEL_ variable than these, whatever the benchmark's own environment has.
using Settings = std::vector<std::pair<std::string, std::string>>;

struct ProgramRun {
    std::string problem; // why the program could not be measured; empty when it was
    int status = -1;     // exit status, or 128 + signal number
    double wall_seconds = 0;
    double cpu_seconds = 0; // user and system time
    double peak_rss_mib = 0;
    double wakeups = 0; // the times it gave up the processor to wait
    std::string err;    // what the program wrote on standard error

    bool measured() const { return problem.empty(); }
};

// Runs `program` (a path) with `arguments` in `dir` with `settings`; a run
// longer than `timeout_seconds` is killed.
ProgramRun run_program(const std::string& program, const std::string& dir, const Settings& settings,
                       unsigned timeout_seconds, const std::vector<std::string>& arguments = {});

// The first line of a program's standard error, for messages.
std::string first_line(const std::string& text);

// The CPU time process `pid` (a child, such as an X server) has taken so
// far, in seconds; 0 when it is not known.
double process_cpu_seconds(int pid);

} // namespace bench
