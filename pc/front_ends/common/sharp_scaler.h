// Crisp scaling of an indexed picture to any size: every pixel is first made
// a whole number of pixels wide and tall (nearest neighbour, the same factor
// for every pixel, so no column or row comes out wider than another), and the
// result is brought to the final size with linear filtering, which only
// blends where two pixels meet. Done on the host CPU for windows without an
// accelerated renderer; an accelerated one does the same two steps itself.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "pc/devices/vga/dac_colour.h"
#include "pc/devices/vga/frame.h"
#include "pc/front_ends/common/update_rects.h"

namespace pc {

// The whole factor of the first step along one axis: enough that the linear
// step only ever shrinks (which keeps edges sharpest), at least 1.
uint32_t sharp_factor(uint32_t source, uint32_t target);

// One output pixel along an axis: source pixel `first`, blended with `second`
// by weight / 256 (weight 0: `first` alone).
struct Tap {
    uint32_t first = 0, second = 0, weight = 0;
    friend bool operator==(const Tap&, const Tap&) = default;
};

// The taps of `target` output pixels over `source` pixels, as linear
// filtering of the picture enlarged by sharp_factor samples them at the
// output pixel centres.
std::vector<Tap> sharp_taps(uint32_t source, uint32_t target);

class SharpScaler {
  public:
    // Draws `frame` through `colours` (8 bits a channel, in any order: the
    // channels are blended alike) into a width x height block of 32-bit
    // pixels at `out`, `pitch` pixels from one row to the next. With
    // `before`, the frame the block already shows (same size and colours),
    // only the pixels that differ from it are drawn.
    Drawn draw(const Frame& frame, const HostColours& colours, uint32_t* out, size_t pitch,
               uint32_t width, uint32_t height, const Frame* before = nullptr);
    // What the last drawing drew, as a few rectangles to send (see
    // update_rects.h), inside the Drawn it returned.
    const std::vector<Drawn>& drawn_rects() { return rects_.rects(); }
    // Whether source row `r` of the frame last drawn differed from the
    // picture it was drawn over: every row, when it was drawn whole.
    bool row_differed(uint32_t r) const { return row_runs_[r] != row_runs_[r + 1]; }

  private:
    // A run of output pixels of one colour, or one blended pixel, starting
    // at output column `at`.
    struct Span {
        uint32_t first, second, weight, count, at;
    };
    // Source columns [c0, c1) that changed in a row.
    struct Columns {
        uint32_t c0 = 0, c1 = 0;
    };
    // The spans that show any of the columns: [begin, end).
    std::pair<size_t, size_t> spans_of(Columns c) const;
    // Changed columns as output: spans [begin, end), output columns [x0, x1).
    struct OutputRun {
        size_t begin, end;
        uint32_t x0, x1;
    };
    // The changed runs of output row `t` shows, into output_runs_.
    void find_output_runs(const Tap& t);
    void expand(const uint8_t* source_row, const HostColours& colours, uint32_t* out, size_t begin,
                size_t end) const;
    const uint32_t* cached_row(const Frame& frame, const HostColours& colours, uint32_t row);

    uint32_t source_w_ = 0, source_h_ = 0, target_w_ = 0, target_h_ = 0;
    std::vector<Span> spans_;
    // Every span one source pixel this many output pixels wide, in order;
    // 0 when they are not.
    uint32_t whole_factor_ = 0;
    std::vector<Tap> rows_;
    // The changed runs of source row r: runs_[row_runs_[r] .. row_runs_[r + 1]).
    std::vector<Columns> runs_;
    std::vector<uint32_t> row_runs_;
    // Those of the output row last looked at, and the source row they are
    // of when it showed one alone (-1 otherwise): the output rows that
    // enlarge a source row share them.
    std::vector<OutputRun> output_runs_;
    int64_t output_runs_row_ = -1;
    // The runs of both source rows a blended output row shows.
    std::vector<Columns> blended_;
    // Source rows expanded to the output width, for rows that blend two.
    std::vector<uint32_t> cache_[2];
    int64_t cached_row_[2] = {-1, -1};
    int last_slot_ = 1;
    UpdateRects rects_;
};

} // namespace pc
