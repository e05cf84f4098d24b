/*
 * Runs a callable or an executable in a forked child whose standard output and error go into two
 * pipes, and gathers both streams and the exit status in the parent. start_with does the forking
 * for every entry point. The blocking calls go straight on to collect, while the start functions
 * hand back a Started that running may look at and that finish later collects and clears.
 */
#include "harness/child_process.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

namespace {

// Both pipes are drained together and before the wait: a child blocked on a full pipe would never
// exit if the parent read only the other one. A negative `seconds` sets no deadline.
ChildResult collect(pid_t pid, int out_fd, int err_fd, double seconds = -1,
                    bool* timed_out = nullptr) {
    ChildResult r;
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_count = 2;
    auto give_up = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(int64_t(seconds < 0 ? 0 : seconds * 1000));
    while (open_count > 0) {
        int wait_ms = -1;
        if (seconds >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                give_up - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                if (timed_out) *timed_out = true;
                kill(pid, SIGKILL);
                seconds = -1; // the pipes close as it dies
                continue;
            }
            wait_ms = int(left.count());
        }
        int ready = poll(fds, 2, wait_ms);
        if (ready < 0) break;
        // The wait ran out, so the top of the loop finds the deadline passed and kills the child.
        if (ready == 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, size_t(n));
            } else {
                close(fds[i].fd);
                // poll ignores negative descriptors, so a pipe at its end no longer wakes the
                // loop.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.status = 128 + WTERMSIG(status);
    return r;
}

template <typename Child> Started start_with(const Environment& env, Child child) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    // Text still in the stdio buffers would be copied by the fork and written by both processes.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        child();
        std::exit(0);
    }
    // While the parent held a write end, its reads would never see end of file.
    close(out[1]);
    close(err[1]);
    return Started{pid, out[0], err[0]};
}

template <typename Child> ChildResult fork_with(const Environment& env, Child child) {
    Started s = start_with(env, child);
    if (s.pid < 0) return {};
    return collect(s.pid, s.out_fd, s.err_fd);
}

void exec_program(const std::string& path, const std::vector<std::string>& args,
                  const std::string& dir) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    std::perror("execv");
    // _exit skips the exit handlers inherited from the parent, which belong to a program that was
    // not replaced.
    _exit(127);
}

} // namespace

ChildResult run_in_child(const std::function<void()>& body, const Environment& env) {
    return fork_with(env, [&] { body(); });
}

ChildResult run_program(const std::string& path, const std::vector<std::string>& args,
                        const Environment& env, const std::string& dir) {
    return fork_with(env, [&] { exec_program(path, args, dir); });
}

Started start_in_child(const std::function<void()>& body, const Environment& env) {
    return start_with(env, [&] { body(); });
}

Started start_program(const std::string& path, const std::vector<std::string>& args,
                      const Environment& env, const std::string& dir) {
    return start_with(env, [&] { exec_program(path, args, dir); });
}

bool running(const Started& child) {
    if (child.pid < 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves an ended child waitable, so finish can still get its status. With WNOHANG,
    // si_pid stays 0 while the child has not ended.
    if (waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
}

ChildResult finish(Started& child, double seconds, bool* timed_out) {
    if (timed_out) *timed_out = false;
    if (child.pid < 0) return {};
    ChildResult r = collect(child.pid, child.out_fd, child.err_fd, seconds, timed_out);
    // With pid back at -1, a second finish returns at once and cannot signal a process that has
    // since been given the same id.
    child = Started{};
    return r;
}

} // namespace harness
