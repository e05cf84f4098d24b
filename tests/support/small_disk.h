// A disk of a test's own that fills up: a tmpfs of a few kilobytes mounted
// on a fresh directory, unmounted and removed afterwards. Mounting needs
// root (or a mount namespace of one's own); where it cannot be had, the
// test says why and skips.
#pragma once
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace test {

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
