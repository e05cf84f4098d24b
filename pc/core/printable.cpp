/*
 * Copies the text byte by byte, writing each unsafe one as a four-character escape, so the result
 * holds at most four times `limit` characters and the dots.
 */
#include "pc/core/printable.h"

#include <algorithm>
#include <cstdio>

namespace pc {

std::string printable(std::string_view text, size_t limit) {
    std::string out;
    size_t shown = std::min(text.size(), limit);
    for (size_t i = 0; i < shown; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            // A backslash, 'x', two digits and the terminating null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += char(c);
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

} // namespace pc
