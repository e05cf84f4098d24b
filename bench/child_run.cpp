/*
 * Runs a program in a child process through a measuring helper and turns the helper's one-line
 * report into seconds and MiB. run_program makes two pipes, prepares the environment and argument
 * strings, forks, reads both pipes to their ends and then collects the child. The report has a
 * pipe of its own, whose descriptor number goes to the helper as its first argument, so it cannot
 * mix with text on standard error. A failure comes back as text in `problem`.
 */
#include "bench/child_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

namespace {

// The benchmark's environment without its KORVEL_ variables and without
// those `settings` sets, then `settings`.
std::vector<std::string> program_environment(const Settings& settings) {
    // The '=' right after the name makes the match exact: a setting A drops A=1 but keeps AB=1.
    auto set_here = [&settings](const char* entry) {
        for (const auto& setting : settings) {
            const std::string& name = setting.first;
            if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=')
                return true;
        }
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "KORVEL_", 7) != 0 && !set_here(*e)) env.emplace_back(*e);
    for (const auto& [name, value] : settings) env.push_back(name + "=" + value);
    return env;
}

// The result points into `strings`, which must outlive it unchanged; execve needs the null at the
// end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Reads both descriptors to their ends.
void read_all(int report_fd, std::string& report, int err_fd, std::string& err) {
    // Both are polled together: reading one to its end first could leave the child blocked on the
    // other's full pipe.
    pollfd fds[2] = {{report_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&report, &err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, size_t(n));
            } else {
                // Zero bytes means that the write ends are closed; a read error also counts as the
                // end. poll ignores the negative descriptor set here.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

} // namespace

ProgramRun run_program(const std::string& program, const std::string& dir, const Settings& settings,
                       unsigned timeout_seconds, const std::vector<std::string>& arguments) {
    ProgramRun run;
    int report[2], err[2];
    if (pipe(report) != 0) {
        run.problem = std::string("pipe: ") + std::strerror(errno);
        return run;
    }
    if (pipe(err) != 0) {
        run.problem = std::string("pipe: ") + std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return run;
    }
    std::vector<std::string> env = program_environment(settings);
    std::vector<std::string> args = {KORVEL_MEASURE, std::to_string(report[1]),
                                     std::to_string(timeout_seconds), program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> envp = pointers(env), argv = pointers(args);

    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err[1], 2);
        close(report[0]);
        close(err[0]);
        close(err[1]);
        // From here on a relative `program` is looked up from `dir`.
        if (chdir(dir.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent's own write ends must be closed before reading, or the pipes would never reach
    // their end.
    close(report[1]);
    close(err[1]);
    if (pid < 0) {
        run.problem = std::string("fork: ") + std::strerror(errno);
        close(report[0]);
        close(err[0]);
        return run;
    }
    std::string line;
    read_all(report[0], line, err[0], run.err);
    int status = 0;
    waitpid(pid, &status, 0);

    long long wall_ns = 0, user_us = 0, sys_us = 0;
    long maxrss_kib = 0, nvcsw = 0;
    if (std::sscanf(line.c_str(),
                    "status=%d wall_ns=%lld user_us=%lld sys_us=%lld maxrss_kib=%ld nvcsw=%ld",
                    &run.status, &wall_ns, &user_us, &sys_us, &maxrss_kib, &nvcsw) != 6) {
        // A failed chdir, for example, leaves no report and shows here as exit status 126; -1
        // stands for a child ended by a signal.
        run.problem = "korvel_measure did not report (exit status " +
                      std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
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
    // Without a newline find gives npos, and substr takes the whole text.
    return text.substr(0, text.find('\n'));
}

} // namespace bench
