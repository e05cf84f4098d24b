#include "tools/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace output_file {

namespace {

// Writes everything, through partial writes and interruptions.
int write_all(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        at += n;
        size -= size_t(n);
    }
    return 0;
}

int write_in_place(const std::string& path, const void* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = write_all(fd, data, size);
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The permissions a file created with fopen would get, so that data made
// for everyone is not left readable by its maker alone.
mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Flushes the directory entry of a rename; a failure here cannot take back a
// file that is already whole and in place, so it is not reported.
void sync_directory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

int replace(const std::string& path, mode_t mode, const void* data, size_t size) {
    const std::string directory = directory_of(path);
    const std::string base = path.substr(path.rfind('/') + 1);
    std::string temporary = directory + "/." + base + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return errno;
    int error = 0;
    if (::fchmod(fd, mode) != 0) error = errno;
    if (error == 0) error = write_all(fd, data, size);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return error;
    }
    sync_directory(directory);
    return 0;
}

} // namespace

int write(const std::string& path, const void* data, size_t size) {
    if (path.empty()) return ENOENT;
    struct stat existing {};
    if (::stat(path.c_str(), &existing) != 0) {
        if (errno != ENOENT) return errno;
        return replace(path, new_file_mode(), data, size);
    }
    if (!S_ISREG(existing.st_mode)) return write_in_place(path, data, size);
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return errno;
    const std::string target = resolved;
    std::free(resolved);
    return replace(target, existing.st_mode & 07777, data, size);
}

} // namespace output_file
