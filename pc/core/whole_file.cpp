#include "pc/core/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace pc {

namespace {

std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Whether the filesystem of `dir` has no unnamed temporary files (the
// kernel's or the filesystem's answer), as opposed to a directory that
// cannot be written at all.
bool no_unnamed_files(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// An unnamed file is named through its descriptor in /proc, which needs no
// privilege (AT_EMPTY_PATH would).
bool link_unnamed(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // A link does not replace: the old file goes first. Between the two
        // there is no file of that name, which is still no cut-off one.
        if (errno != EEXIST || (::unlink(path.c_str()) != 0 && errno != ENOENT)) return false;
    }
    errno = EEXIST;
    return false;
}

} // namespace

std::string named_temporary_of(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name_at) + "." + path.substr(name_at) + ".korvel.part";
}

WholeFile& WholeFile::operator=(WholeFile&& other) noexcept {
    if (this == &other) return *this;
    discard();
    path_ = std::move(other.path_);
    temporary_ = std::move(other.temporary_);
    fd_ = std::exchange(other.fd_, -1);
    placed_ = std::exchange(other.placed_, false);
    return *this;
}

bool WholeFile::open(const std::string& path, std::string& error) {
    discard();
    path_ = path;
    placed_ = false;
    temporary_.clear();
    int reason = EOPNOTSUPP;
    if (!named_temporaries && access("/proc/self/fd", X_OK) == 0) {
        fd_ = ::open(directory_of(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0) return true;
        reason = errno;
    }
    if (!no_unnamed_files(reason)) {
        error = "cannot create " + path + ": " + std::strerror(reason);
        return false;
    }
    temporary_ = named_temporary_of(path);
    fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    error = "cannot create " + path + ": " + std::strerror(errno);
    temporary_.clear();
    return false;
}

bool WholeFile::write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

std::string WholeFile::place() {
    if (placed_) return {};
    bool done = temporary_.empty() ? link_unnamed(fd_, path_)
                                   : ::rename(temporary_.c_str(), path_.c_str()) == 0;
    if (!done) {
        std::string problem = "cannot write " + path_ + ": " + std::strerror(errno);
        discard();
        return problem;
    }
    placed_ = true;
    temporary_.clear();
    return {};
}

void WholeFile::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    if (!placed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace pc
