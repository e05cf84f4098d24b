// Reading the screen back from the machine's video planes, the way the
// adapter lays Mode-X pixels out: pixel (x, y) of a page is in plane x AND 3,
// at the page's offset + y x (width / 4) + x / 4.
#pragma once
#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

namespace test {

struct Pixel {
    int32_t x, y;
    uint8_t colour;
    friend bool operator==(const Pixel&, const Pixel&) = default;
    friend bool operator<(const Pixel& a, const Pixel& b) {
        return a.y != b.y ? a.y < b.y : a.x != b.x ? a.x < b.x : a.colour < b.colour;
    }
    friend std::ostream& operator<<(std::ostream& os, const Pixel& p) {
        return os << "(" << p.x << ", " << p.y << ": " << int(p.colour) << ")";
    }
};

// A copy of all four planes.
using Planes = std::array<std::vector<uint8_t>, 4>;
Planes snapshot();

// The size of a page of pixels.
struct PageSize {
    int32_t width, height;
};

// Pixel (x, y) of the page at `page_start` (bytes into each plane), rows
// width / 4 bytes apart.
uint8_t pixel_at(PageSize page, uint32_t page_start, int32_t x, int32_t y);

// Every pixel of the page at `page_start` that differs from `before`, in row
// order. `stray_bytes` receives the number of plane bytes that changed
// outside the page's pixels (0 when a routine kept to its page).
std::vector<Pixel> changed_pixels(PageSize page, const Planes& before, uint32_t page_start,
                                  size_t* stray_bytes = nullptr);

} // namespace test
