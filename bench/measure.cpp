// korvel_measure REPORT_FD TIMEOUT_SECONDS PROGRAM [ARGUMENT...]
//
// Runs PROGRAM with the environment and standard streams it was given, waits
// for it and writes one line to file descriptor REPORT_FD:
//
//     status=S wall_ns=W user_us=U sys_us=Y maxrss_kib=M nvcsw=V
//
// S is the exit status, or 128 + the signal that ended it; W is the time from
// just before the program's process was made to its end; U, Y, M and V (the
// times it gave up the processor to wait: its wake-ups) come from the
// kernel's account of the program (wait4). A program still running after
// TIMEOUT_SECONDS is killed.
//
// The benchmarks run programs through this small process of its own rather
// than directly: the kernel counts the memory of the process a program was
// started from into the program's peak, and the benchmark's is far larger
// than what the program's peak should be compared with.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t program = 0;

void on_timeout(int) {
    if (program > 0) kill(program, SIGKILL);
}

long long now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: korvel_measure REPORT_FD TIMEOUT_SECONDS PROGRAM [ARG...]\n");
        return 125;
    }
    const int report = std::atoi(argv[1]);
    const unsigned timeout = unsigned(std::atoi(argv[2]));
    // The report is for this process alone, not for the program.
    if (fcntl(report, F_SETFD, FD_CLOEXEC) != 0) {
        std::perror("korvel_measure: report descriptor");
        return 125;
    }

    const long long start = now_ns();
    program = fork();
    if (program < 0) {
        std::perror("korvel_measure: fork");
        return 125;
    }
    if (program == 0) {
        execv(argv[3], argv + 3);
        std::perror("korvel_measure: exec");
        _exit(127);
    }
    struct sigaction timeout_action {};
    timeout_action.sa_handler = on_timeout;
    sigaction(SIGALRM, &timeout_action, nullptr);
    if (timeout > 0) alarm(timeout);

    int status = 0;
    rusage usage{};
    while (wait4(program, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("korvel_measure: wait4");
            return 125;
        }
    }
    const long long wall = now_ns() - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    dprintf(report, "status=%d wall_ns=%lld user_us=%lld sys_us=%lld maxrss_kib=%ld nvcsw=%ld\n",
            code, wall, (long long)usage.ru_utime.tv_sec * 1000000LL + usage.ru_utime.tv_usec,
            (long long)usage.ru_stime.tv_sec * 1000000LL + usage.ru_stime.tv_usec, usage.ru_maxrss,
            usage.ru_nvcsw);
    return 0;
}
