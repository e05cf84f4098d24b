/*
 * Runs a program under korvel_measure in a child process and turns the one line it reports into a
 * ProgramRun. The parent opens a temporary file, the child passes its descriptor on through exec,
 * and the parent reads the line back once the child is done. Separately, process_cpu_seconds reads
 * a live process's CPU time from /proc.
 */
#include "bench/child_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "harness/child_process.h"

extern char** environ;

namespace bench {

namespace {

// In the child: the benchmark's environment without its KORVEL_ variables,
// then `settings`.
void take_settings(const Settings& settings) {
    // Names are gathered first and removed afterwards, because unsetenv rearranges environ and
    // would upset a walk in progress. KORVEL_X=1 is cut to KORVEL_X.
    std::vector<std::string> korvel;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "KORVEL_", 7) == 0)
            korvel.emplace_back(*e, size_t(std::strchr(*e, '=') - *e));
    for (const std::string& name : korvel) unsetenv(name.c_str());
    for (const auto& [name, value] : settings) setenv(name.c_str(), value.c_str(), 1);
}

} // namespace

ProgramRun run_program(const std::string& program, const std::string& dir, const Settings& settings,
                       unsigned timeout_seconds, const std::vector<std::string>& arguments) {
    ProgramRun run;
    // korvel_measure writes its report line to a descriptor it is given: a
    // file of ours, read once it is done.
    char report_path[] = "/tmp/korvel-measure-XXXXXX";
    const int report = mkstemp(report_path);
    if (report < 0) {
        run.problem = std::string("report file: ") + std::strerror(errno);
        return run;
    }
    // Without a name the file lasts only as long as its descriptors, so no return path has to
    // delete it. mkstemp does not set close-on-exec, which lets korvel_measure inherit the number
    // put in args.
    unlink(report_path);
    std::vector<std::string> args = {KORVEL_MEASURE, std::to_string(report),
                                     std::to_string(timeout_seconds), program};
    args.insert(args.end(), arguments.begin(), arguments.end());

    const harness::ChildResult child = harness::run_in_child([&] {
        take_settings(settings);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        // Neither exit leaves a report line: 126 means dir could not be entered, 127 that
        // korvel_measure could not be executed.
        if (chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    });
    run.err = child.err;

    std::string line(256, '\0');
    // Parent and child share one file offset, which the child's writing moved, so the read asks
    // for offset 0 explicitly.
    const ssize_t n = pread(report, line.data(), line.size() - 1, 0);
    close(report);
    line.resize(n > 0 ? size_t(n) : 0);
    long long wall_ns = 0, user_us = 0, sys_us = 0;
    long maxrss_kib = 0, nvcsw = 0;
    // A program that ends with an error is still measured; its status is in run.status for the
    // caller to check.
    if (std::sscanf(line.c_str(),
                    "status=%d wall_ns=%lld user_us=%lld sys_us=%lld maxrss_kib=%ld nvcsw=%ld",
                    &run.status, &wall_ns, &user_us, &sys_us, &maxrss_kib, &nvcsw) != 6) {
        run.problem = "korvel_measure did not report (exit status " + std::to_string(child.status) +
                      "): " + first_line(run.err);
        return run;
    }
    run.wall_seconds = double(wall_ns) * 1e-9;
    run.cpu_seconds = double(user_us + sys_us) * 1e-6;
    run.peak_rss_mib = double(maxrss_kib) / 1024.0;
    run.wakeups = double(nvcsw);
    return run;
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

double process_cpu_seconds(int pid) {
    if (pid <= 0) return 0;
    // The scheduler's count, in nanoseconds, where the kernel keeps it: the
    // clock ticks below are 10 ms each, as much as a short figure's whole.
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long on_cpu_ns = 0;
    if (schedstat >> on_cpu_ns) return double(on_cpu_ns) * 1e-9;
    // Fields 14 and 15 of /proc/PID/stat, after the parenthesised name.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name may itself hold spaces and parentheses, so the last ')' ends it. Field 3 starts two
    // characters on, hence the loop's first index.
    size_t close_paren = text.rfind(')');
    if (close_paren == std::string::npos) return 0;
    std::istringstream fields(text.substr(close_paren + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    // At 100 ticks a second, utime 150 and stime 50 give 2.0 seconds.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

} // namespace bench
