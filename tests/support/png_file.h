// Reading a PNG file back with libpng, for checking captured frames.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test {

struct PngFile {
    bool ok = false;
    std::string error;
    uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = -1;
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<uint8_t> pixels; // width x height bytes when 8-bit indexed
    bool has_phys = false;
    uint32_t phys_x = 0, phys_y = 0;
    int phys_unit = -1;
    std::map<std::string, std::string> text; // the tEXt chunks before the picture

    uint8_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

PngFile read_png(const std::string& path);

} // namespace test
