#include "pc/core/host_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/core/whole_file.h"

namespace pc {

namespace {

// The directory part of `path` ("." for a bare name) and the name in it.
std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path a file that does not exist yet would be made at: its directory
// resolved (links, "..", a relative start), or the name as given when the
// directory cannot be resolved.
std::string resolved_new_path(const std::string& path) {
    char* dir = realpath(directory_of(path).c_str(), nullptr);
    if (!dir) return path;
    std::string resolved = dir;
    std::free(dir);
    if (resolved.back() != '/') resolved += '/';
    return resolved + name_of(path);
}

// "16 MiB", or the bytes of a limit that is no whole number of them.
std::string size_text(size_t bytes) {
    constexpr size_t mebibyte = size_t(1) << 20;
    if (bytes % mebibyte == 0) return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

std::string directory_problem(const std::string& dir) {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "not a directory";
    // The temporary of a file there, which goes again unnamed where it can.
    WholeFile probe;
    std::string problem;
    if (probe.open(dir + "/korvel-probe", problem)) return {};
    // "cannot create PATH: reason": the reason is what the setting's line needs.
    size_t reason = problem.rfind(": ");
    return reason == std::string::npos ? problem : problem.substr(reason + 2);
}

std::string new_file_problem(const std::string& path) {
    if (std::string problem = directory_problem(directory_of(path)); !problem.empty())
        return problem;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    return {};
}

std::string read_regular_file(const std::string& path, size_t limit, std::string& text) {
    text.clear();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    auto too_large = [&] { return "larger than " + size_text(limit) + ", the most that is read"; };
    if (uint64_t(st.st_size) > limit) return too_large();
    // Without blocking, should another kind of file have taken the name since.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::strerror(errno);
    std::string problem;
    if (fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "not a regular file";
    // One byte more than the limit tells a file that grew past it.
    const size_t room = limit + 1;
    size_t filled = 0;
    if (problem.empty()) text.resize(std::min(room, size_t(st.st_size) + 1));
    while (problem.empty()) {
        if (filled == text.size()) {
            if (text.size() == room) break;
            text.resize(std::min(room, text.size() * 2));
        }
        ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) problem = std::strerror(errno);
        if (n <= 0) break;
        filled += size_t(n);
    }
    ::close(fd);
    text.resize(filled);
    if (problem.empty() && filled > limit) problem = too_large();
    if (!problem.empty()) std::string().swap(text);
    return problem;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    bool a_exists = stat(a.c_str(), &sa) == 0, b_exists = stat(b.c_str(), &sb) == 0;
    if (a_exists && b_exists) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (a_exists || b_exists) return false;
    return resolved_new_path(a) == resolved_new_path(b);
}

} // namespace pc
