/*
 * Formats one journal line through a fixed 256-byte buffer, so longer text is cut to 255
 * characters.
 */
#include "pc/core/journal.h"

#include <cstdarg>
#include <cstdio>

namespace pc {

std::string format(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

} // namespace pc
