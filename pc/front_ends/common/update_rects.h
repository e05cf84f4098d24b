// The rectangles a window sends to the display after a partial drawing: the
// drawn span of each row, gathered into rectangles. One bounding box of
// scattered changes (a star at the top, one at the bottom) makes the display
// server copy nearly the whole picture; one rectangle per output row makes it
// handle thousands of requests. Rows whose spans stack with little waste
// share a rectangle; only past `most` are neighbours joined whatever they
// waste, as a request costs the server less than a large needless copy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

// Output pixels: columns [x0, x1), rows [y0, y1); empty when none.
struct Drawn {
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    uint64_t area() const { return empty() ? 0 : uint64_t(x1 - x0) * (y1 - y0); }
    friend bool operator==(const Drawn&, const Drawn&) = default;
};

class UpdateRects {
  public:
    // At most this many rectangles come out of a drawing.
    static constexpr size_t most = 256;

    void clear() { rects_.clear(); }
    // Row y was drawn over columns [x0, x1); rows come top to bottom, a
    // row's spans left to right.
    void add_row(uint32_t y, uint32_t x0, uint32_t x1);
    // The rectangles, top to bottom, covering every pixel added.
    const std::vector<Drawn>& rects();

  private:
    std::vector<Drawn> rects_;
    std::vector<uint64_t> waste_;
};

} // namespace pc
