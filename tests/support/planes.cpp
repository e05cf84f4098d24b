/*
 * Reads the machine's four video planes, either as a whole copy or as the pixels of a page. A test
 * takes a snapshot, runs a drawing routine, then has changed_pixels compare the live planes with
 * that copy.
 */
#include "tests/support/planes.h"
#include "tests/support/machine.h"

#include "pc/machine/machine.h"

namespace test {

Planes snapshot() {
    Planes p;
    const pc::Vga& vga = test::machine().vga();
    for (int i = 0; i < 4; ++i) p[i].assign(vga.plane(i), vga.plane(i) + pc::Vga::plane_size);
    return p;
}

uint8_t pixel_at(PageSize page, uint32_t page_start, int32_t x, int32_t y) {
    // With a width of 320, pixel (5, 2) of a page at 0 is at 2 * 80 + 1 = 161 in plane 1.
    uint32_t at = page_start + uint32_t(y) * uint32_t(page.width / 4) + uint32_t(x) / 4;
    return test::machine().vga().plane(x & 3)[at & 0xFFFF];
}

std::vector<Pixel> changed_pixels(PageSize page, const Planes& before, uint32_t page_start,
                                  size_t* stray_bytes) {
    const pc::Vga& vga = test::machine().vga();
    std::vector<Pixel> out;
    Planes seen;
    for (auto& s : seen) s.assign(pc::Vga::plane_size, 0);
    for (int32_t y = 0; y < page.height; ++y)
        for (int32_t x = 0; x < page.width; ++x) {
            uint32_t at = (page_start + uint32_t(y * (page.width / 4) + x / 4)) & 0xFFFF;
            // Marks the byte as the page's own, so the stray count below passes over it even if it
            // changed.
            seen[x & 3][at] = 1;
            uint8_t now = vga.plane(x & 3)[at];
            if (now != before[x & 3][at]) out.push_back({x, y, now});
        }
    if (stray_bytes) {
        *stray_bytes = 0;
        for (int p = 0; p < 4; ++p)
            for (uint32_t i = 0; i < pc::Vga::plane_size; ++i)
                if (!seen[p][i] && vga.plane(p)[i] != before[p][i]) ++*stray_bytes;
    }
    return out;
}

} // namespace test
