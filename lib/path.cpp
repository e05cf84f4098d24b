#include <korvel/path.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "lib/bus.h"
#include <korvel/error.h>

namespace korvel {

namespace {

// DOS gave a program the full path it was loaded from in argv[0]; on Linux
// argv[0] is whatever the starter chose: a bare name found through PATH, a
// path relative to a directory it was in, or one naming somewhere else
// altogether. So for the program's own argv[0] the kernel's link to the
// executable stands in for what DOS gave. Any other path is taken as it is,
// and so is everything in the browser, where the files lie beside the page.
const char* program_path_as_dos_gave_it(const char* path, char* buffer, size_t buffer_size) {
#ifndef __EMSCRIPTEN__
    if (program_invocation_name && std::strcmp(path, program_invocation_name) == 0) {
        const ssize_t n = readlink("/proc/self/exe", buffer, buffer_size - 1);
        if (n > 0 && size_t(n) < buffer_size - 1) {
            buffer[n] = '\0';
            return buffer;
        }
    }
#else
    (void)buffer;
    (void)buffer_size;
#endif
    return path;
}

} // namespace

int32_t has_coprocessor() {
    platform::RealModeRegs r{};
    platform::real_mode_interrupt(pc::service::equipment, r);
    return (r.ax() & pc::equipment::coprocessor) ? 1 : 0;
}

void path_join(const char* path, const char* name, char* out, size_t out_size) {
    if (!path || !name || (!out && out_size != 0)) fatal_error("No file name given.");
    char executable[PATH_MAX];
    const char* full_path = program_path_as_dos_gave_it(path, executable, sizeof executable);
    size_t dir = 0;
    for (size_t i = 0; full_path[i]; ++i)
        if (full_path[i] == '/') dir = i + 1;
    size_t name_len = std::strlen(name);
    if (out_size == 0 || dir >= out_size || name_len >= out_size - dir)
        fatal_error("File name too long.");
    std::memcpy(out, full_path, dir);
    std::memcpy(out + dir, name, name_len);
    out[dir + name_len] = '\0';
}

} // namespace korvel
