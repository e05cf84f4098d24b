// Reading the 8-bit indexed PNG pictures that the machine captures, as
// korvel-framecheck compares them: colour indexes and palette.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace indexed_png {

struct Colour {
    uint8_t red = 0, green = 0, blue = 0;
};

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<Colour> palette;
    std::vector<uint8_t> pixels; // width x height colour indexes, rows top to bottom

    uint8_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// The picture in the regular file `path`, interlaced or not, or false and
// one line in `error` (naming the file): a file that is no regular file (a
// pipe, a device, a directory), that is no PNG or is damaged, that is not
// 8-bit indexed, or whose size no VGA frame can have. Nothing is allocated
// for the pixels before the size is known to be a frame's.
bool read(const std::string& path, Picture& out, std::string& error);

} // namespace indexed_png
