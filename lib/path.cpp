#include <korvel/path.h>

#include <cstring>

#include <korvel/error.h>
#include "lib/bus.h"

int32_t has_coprocessor() {
    platform::RealModeRegs r{};
    platform::real_mode_interrupt(0x11, r);
    return (r.ax() & 0x0002) ? 1 : 0;
}

void path_join(const char* path, const char* name, char* out, size_t out_size) {
    size_t dir = 0;
    for (size_t i = 0; path[i]; ++i)
        if (path[i] == '/') dir = i + 1;
    size_t name_len = std::strlen(name);
    if (out_size == 0 || dir >= out_size || name_len >= out_size - dir)
        fatal_error("File name too long.");
    std::memcpy(out, path, dir);
    std::memcpy(out + dir, name, name_len);
    out[dir + name_len] = '\0';
}
