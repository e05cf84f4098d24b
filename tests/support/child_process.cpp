/*
 * Forks a child whose standard output and error go into two pipes, reads both to their end in the
 * parent, and turns the wait status into a result. The two public functions share one template and
 * differ in what the child runs: a function of this process, or an executable that replaces it.
 * The pipes are drained before the wait, because a child blocked on a full pipe could not exit.
 */
#include "tests/support/child_process.h"

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

namespace {

ChildResult collect(pid_t pid, int out_fd, int err_fd) {
    ChildResult r;
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, size_t(n));
            } else {
                close(fds[i].fd);
                // poll skips a negative descriptor, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) r.status = 128 + WTERMSIG(status);
    return r;
}

template <typename Child> ChildResult fork_with(const Environment& env, Child child) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    // Text still buffered at the fork would be copied into the child and come out again in its
    // captured output.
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
    // While the parent holds a write end, read never reports end of file and collect would not
    // finish.
    close(out[1]);
    close(err[1]);
    return collect(pid, out[0], err[0]);
}

} // namespace

ChildResult run_in_child(const std::function<void()>& body, const Environment& env) {
    return fork_with(env, [&] { body(); });
}

ChildResult run_program(const std::string& path, const std::vector<std::string>& args,
                        const Environment& env, const std::string& dir) {
    return fork_with(env, [&] {
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        std::perror("execv");
        _exit(127);
    });
}

} // namespace test
