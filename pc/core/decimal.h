// Unsigned decimal numbers as the settings write them: digits only, no sign,
// blanks or trailing text.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

// The value of `s` if it is such a number no greater than `limit`.
inline std::optional<uint64_t> parse_decimal(std::string_view s, uint64_t limit) {
    if (s.empty() || s.size() > 20) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        uint64_t d = uint64_t(c - '0');
        if (d > limit || v > (limit - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

} // namespace pc
