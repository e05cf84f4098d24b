#pragma once
#include <array>
#include <cstdint>

namespace pc {

// 256 entries of red, green, blue, each 0..63.
extern const std::array<uint8_t, 768> default_vga_palette;

} // namespace pc
