#include "lib/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel::data_file {

std::FILE* open_for_reading(const char* name) {
    // Without O_NONBLOCK the open of a pipe waits for a writer.
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Reads of a regular file never wait anyway; the flag is put back so
    // that the stream behaves as any other.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, "rb");
    if (!file) ::close(fd);
    return file;
}

} // namespace korvel::data_file
