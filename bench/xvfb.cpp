/*
 * Starts an Xvfb server as a child process, learns its display number through a pipe, measures its
 * CPU time and stops it again. The constructor never throws its own errors: each failure is put in
 * problem_, which is what ready() tests, and display_ stays empty. pid_ is the state the methods
 * share; above zero it names a child that is still to be stopped and reaped.
 */
#include "bench/xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

// The first Xvfb on PATH, or empty.
std::string find_xvfb() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry means the current directory, so "/bin::/usr/bin" tries "./Xvfb"
        // second.
        std::string candidate = (dir.empty() ? "." : dir) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// Limits each poll, so the wait starts afresh after a signal or a partial read.
constexpr int ready_timeout_ms = 10000;

} // namespace

VirtualDisplay::VirtualDisplay(int width, int height) {
    const std::string xvfb = find_xvfb();
    if (xvfb.empty()) {
        problem_ = "Xvfb is not installed (Debian package xvfb)";
        return;
    }
    // Xvfb writes the display number it chose to this pipe once it accepts
    // clients. The screen is larger than the window.
    int ready[2];
    if (pipe(ready) != 0) {
        problem_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // The descriptor keeps its number across fork and execv, so the server can be given it as
    // text.
    const std::string fd = std::to_string(ready[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {xvfb,   "-displayfd", fd,    "-screen", "0",
                                     screen, "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay unchanged until execv.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::fflush(nullptr);
    const pid_t bench = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // A benchmark that is stopped takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The death signal covers only a parent that dies after prctl. If it died before that, the
        // parent id has already changed and the child must leave by itself.
        if (getppid() != bench) _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        close(ready[0]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With the parent's write end closed, a server that exits early ends the pipe, and read
    // returns 0 instead of poll waiting out its time.
    close(ready[1]);
    if (pid_ < 0) {
        problem_ = std::string("fork: ") + std::strerror(errno);
        close(ready[0]);
        return;
    }
    std::string number;
    pollfd p = {ready[0], POLLIN, 0};
    // The number may arrive in pieces; the newline marks it complete, so "99\n" becomes ":99".
    while (number.find('\n') == std::string::npos) {
        int n = poll(&p, 1, ready_timeout_ms);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char buf[32];
        ssize_t got = read(ready[0], buf, sizeof buf);
        if (got <= 0) break;
        number.append(buf, size_t(got));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        int status = 0;
        // A reaped child must not be signalled later, so pid_ is cleared. One still running keeps
        // its pid_ for the destructor to stop. Status 127 is also what the child gives when execv
        // fails.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            problem_ = "Xvfb exited at start (status " +
                       std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128) + ")";
            pid_ = -1;
        } else {
            problem_ =
                "Xvfb did not start within " + std::to_string(ready_timeout_ms / 1000) + " s";
        }
        return;
    }
    display_ = ":" + number.substr(0, number.find('\n'));
}

VirtualDisplay::~VirtualDisplay() {
    // The test matters: kill with -1 would signal every process it may reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

double VirtualDisplay::cpu_seconds() const {
    if (pid_ <= 0) return 0;
    // The scheduler's count, in nanoseconds, where the kernel keeps it: the
    // clock ticks below are 10 ms each, as much as a short figure's whole.
    std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
    unsigned long long on_cpu_ns = 0;
    if (schedstat >> on_cpu_ns) return double(on_cpu_ns) * 1e-9;
    // Fields 14 and 15 of /proc/PID/stat, after the parenthesised name.
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close_paren = text.rfind(')');
    if (close_paren == std::string::npos) return 0;
    // Skipping ") " leaves field 3 first, hence the count from 3. Searching for the last
    // parenthesis copes with names that contain one.
    std::istringstream fields(text.substr(close_paren + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

} // namespace bench
