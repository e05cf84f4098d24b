// A disk of a test's own that fills up: a tmpfs of a few kilobytes mounted
// on a fresh directory, unmounted and removed afterwards. Mounting needs
// root (or a mount namespace of one's own); where it cannot be had, the
// test says why and skips. Without a mount, a file size limit stands for a
// full disk in a child process (disk_full_after, run_on_a_full_disk).
#pragma once
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "harness/child_process.h"
#include "tests/support/temp_dir.h"

namespace test {

// In a child process: a file grown past `bytes` fails its write with EFBIG
// rather than ending the process, a full disk as the writer sees it.
inline void disk_full_after(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(126);
}

// Runs `program` (no arguments) in `dir` with the environment added, on a
// disk full after `bytes` a file.
inline harness::ChildResult run_on_a_full_disk(const std::string& program, const std::string& dir,
                                               rlim_t bytes, const harness::Environment& env) {
    return harness::run_in_child(
        [&] {
            disk_full_after(bytes);
            if (chdir(dir.c_str()) != 0) _exit(126);
            execl(program.c_str(), program.c_str(), nullptr);
            _exit(127);
        },
        env);
}

class SmallDisk {
  public:
    explicit SmallDisk(size_t bytes) {
        if (dir_.path().empty()) {
            why_ = "no directory to mount it on";
            return;
        }
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) !=
            0) {
            why_ = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

  private:
    TempDir dir_; // removed after the unmount, being destroyed after it
    bool mounted_ = false;
    std::string why_;
};

} // namespace test
