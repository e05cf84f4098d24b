/*
 * Finds Xvfb on PATH, forks and executes it, and waits for the server to report its display number
 * through a pipe. That number becomes the display string of the XServer, which owns the process
 * and ends and reaps it in its destructor.
 */
#include "harness/x_server.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace harness {

std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

std::unique_ptr<XServer> XServer::start(int width, int height, std::string& why, bool resets) {
    std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty()) {
        why = "Xvfb is not installed (Debian package xvfb; scripts/deps installs it)";
        return nullptr;
    }
    int ready[2];
    if (pipe(ready) != 0) {
        why = "no pipe";
        return nullptr;
    }
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::string fd = std::to_string(ready[1]);
    std::fflush(nullptr);
    // Taken before the fork, so the child can compare it with its parent's id.
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // A test or benchmark that is killed (a timeout) takes its server
        // with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect sends no signal any more; the changed parent
        // id reveals it.
        if (getppid() != parent) _exit(127);
        close(ready[0]);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        // -displayfd: the server takes the first free display number and
        // writes it here once it accepts clients.
        execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
              "-nolisten", "tcp", resets ? nullptr : "-noreset", nullptr);
        _exit(127);
    }
    // With this copy closed, a server that exits early gives end of file, and the loop below need
    // not wait out its 20 seconds.
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        why = "cannot start Xvfb: no process";
        return nullptr;
    }
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
        // Waiting in slices of 200 ms lets the loop check the deadline again.
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        ssize_t n = read(ready[0], &c, 1);
        // The number arrives one byte at a time: "12" and a newline make the display ":12".
        if (n <= 0 || c == '\n') break;
        number += c;
    }
    close(ready[0]);
    if (number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        why = "Xvfb did not start";
        return nullptr;
    }
    return std::unique_ptr<XServer>(new XServer(pid, ":" + number));
}

XServer::~XServer() {
    kill(pid_, SIGTERM);
    // 200 tries 10 ms apart give the server about two seconds to end on SIGTERM before it is
    // killed.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

} // namespace harness
