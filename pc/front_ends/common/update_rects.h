// The rectangles a window sends to the display after a partial drawing: the
// drawn spans of each row, gathered into rectangles that never overlap, so
// that no pixel is sent twice. One bounding box of scattered changes (a star
// at the top, one at the bottom) makes the display server copy nearly the
// whole picture; one rectangle per output row makes it handle thousands of
// requests. The rows that enlarge one source row have the same spans and
// stack into one rectangle; two rectangles are joined only where the server
// copies the pixels the join adds in less time than it takes for a request,
// and the joined one holds at most twice the pixels drawn in it. Only past
// `most` are rectangles joined whatever they add, a band of rows at a time.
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
    // What a request costs the X server beyond the pixels it copies, in
    // pixels copied in as much time: on Xvfb a request of a few pixels
    // takes 0.3 to 0.5 us, a pixel of a large one 0.25 to 0.5 ns.
    static constexpr uint64_t request_cost = 1024;

    void clear();
    // Row y was drawn over columns [x0, x1); rows come top to bottom, a
    // row's spans left to right, apart from each other.
    void add_row(uint32_t y, uint32_t x0, uint32_t x1);
    // The rectangles, top to bottom, covering every pixel added, none
    // overlapping another.
    const std::vector<Drawn>& rects();

  private:
    void join_where_cheaper();
    void join_into_bands();

    std::vector<Drawn> rects_;
    // The pixels added inside each rectangle (its area until it is joined).
    std::vector<uint64_t> drawn_;
    // The rectangles that end at the row being added, left to right, and
    // those the row made so far: a span continues one of the first.
    std::vector<uint32_t> above_, this_row_;
    uint32_t row_ = 0;
    size_t next_above_ = 0;
    bool joined_ = false;
};

} // namespace pc
