#include "pc/front_ends/common/update_rects.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace pc {

namespace {

Drawn joined(const Drawn& a, const Drawn& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool overlap(const Drawn& a, const Drawn& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Past this many rectangles, looking for joins pair by pair costs more than
// the joins save, and they seldom come under `most` that way: they go into
// bands at once. The bulge's lens makes 2000 to 2700 a frame at 3x, which
// joins brought down only to 400 to 650, in 75 % of the window's time; the
// starfield's stars make about a hundred.
constexpr size_t most_looked_at = 4 * UpdateRects::most;

} // namespace

void UpdateRects::clear() {
    rects_.clear();
    drawn_.clear();
    above_.clear();
    this_row_.clear();
    row_ = 0;
    next_above_ = 0;
    joined_ = false;
}

void UpdateRects::add_row(uint32_t y, uint32_t x0, uint32_t x1) {
    if (x1 <= x0) return;
    joined_ = false;
    if (rects_.empty() || y != row_) {
        // A new row: the rectangles the last one touched end just above it,
        // if it was the row just above.
        if (!rects_.empty() && y == row_ + 1)
            above_.swap(this_row_);
        else
            above_.clear();
        this_row_.clear();
        next_above_ = 0;
        row_ = y;
    }
    // The rectangles above are left to right and apart, as this row's
    // spans are: one that starts where this span does is the only one it
    // can continue.
    while (next_above_ < above_.size() && rects_[above_[next_above_]].x0 < x0) ++next_above_;
    if (next_above_ < above_.size()) {
        const uint32_t i = above_[next_above_];
        Drawn& r = rects_[i];
        if (r.x0 == x0 && r.x1 == x1) {
            r.y1 = y + 1;
            drawn_[i] += x1 - x0;
            this_row_.push_back(i);
            ++next_above_;
            return;
        }
    }
    this_row_.push_back(uint32_t(rects_.size()));
    rects_.push_back({x0, y, x1, y + 1});
    drawn_.push_back(x1 - x0);
}

void UpdateRects::join_where_cheaper() {
    // rects_ are in the order they were made, by their first row: a
    // rectangle can only join one that starts no lower than its last row
    // (further down, the rows between would be sent for nothing).
    const size_t n = rects_.size();
    std::vector<bool> gone(n, false);
    // A join keeps the upper one's first row, so they stay in that order:
    // one that could overlap a join starts above the join's last row, and
    // no higher than the tallest one above its first. Looking at those
    // alone keeps a picture of thousands of rectangles (the bulge's lens)
    // from costing the square of their number for every pair.
    uint32_t tallest = 0;
    for (const Drawn& r : rects_) tallest = std::max(tallest, r.y1 - r.y0);
    const auto first_starting_from = [&](uint32_t y) {
        return size_t(std::lower_bound(rects_.begin(), rects_.end(), y,
                                       [](const Drawn& r, uint32_t v) { return r.y0 < v; }) -
                      rects_.begin());
    };
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < n; ++i) {
            if (gone[i]) continue;
            for (size_t j = i + 1; j < n && rects_[j].y0 <= rects_[i].y1; ++j) {
                if (gone[j]) continue;
                const Drawn both = joined(rects_[i], rects_[j]);
                const uint64_t drawn = drawn_[i] + drawn_[j];
                const uint64_t added = both.area() - rects_[i].area() - rects_[j].area();
                if (added >= request_cost || both.area() > 2 * drawn) continue;
                bool clear = true;
                for (size_t k = first_starting_from(both.y0 > tallest ? both.y0 - tallest : 0);
                     k < n && rects_[k].y0 < both.y1 && clear; ++k)
                    clear = k == i || k == j || gone[k] || !overlap(both, rects_[k]);
                if (!clear) continue;
                tallest = std::max(tallest, both.y1 - both.y0);
                rects_[i] = both;
                drawn_[i] = drawn;
                gone[j] = true;
                again = true;
            }
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (gone[i]) continue;
        rects_[kept] = rects_[i];
        drawn_[kept] = drawn_[i];
        ++kept;
    }
    rects_.resize(kept);
    drawn_.resize(kept);
}

void UpdateRects::join_into_bands() {
    // Bands of rows, each the box of what it holds of every rectangle: they
    // are apart as the bands are, and there are at most `most` of them.
    uint32_t top = rects_.front().y0, bottom = 0;
    for (const Drawn& r : rects_) {
        top = std::min(top, r.y0);
        bottom = std::max(bottom, r.y1);
    }
    const uint32_t rows = (bottom - top + uint32_t(most) - 1) / uint32_t(most);
    std::vector<Drawn> bands((bottom - top + rows - 1) / rows, Drawn{~0u, 0, 0, 0});
    for (const Drawn& r : rects_) {
        for (uint32_t b = (r.y0 - top) / rows; b < bands.size() && top + b * rows < r.y1; ++b) {
            const uint32_t band_top = top + b * rows, band_bottom = band_top + rows;
            Drawn piece{r.x0, std::max(r.y0, band_top), r.x1, std::min(r.y1, band_bottom)};
            bands[b] = bands[b].x0 == ~0u ? piece : joined(bands[b], piece);
        }
    }
    rects_.clear();
    drawn_.clear();
    for (const Drawn& b : bands) {
        if (b.x0 == ~0u) continue;
        rects_.push_back(b);
        drawn_.push_back(b.area());
    }
}

const std::vector<Drawn>& UpdateRects::rects() {
    if (joined_ || rects_.empty()) return rects_;
    joined_ = true;
    if (rects_.size() <= most_looked_at) join_where_cheaper();
    if (rects_.size() > most) join_into_bands();
    // Joins keep a rectangle's first row but may move its first column.
    std::vector<std::pair<Drawn, uint64_t>> order(rects_.size());
    for (size_t i = 0; i < rects_.size(); ++i) order[i] = {rects_[i], drawn_[i]};
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first.y0 != b.first.y0 ? a.first.y0 < b.first.y0 : a.first.x0 < b.first.x0;
    });
    for (size_t i = 0; i < order.size(); ++i) std::tie(rects_[i], drawn_[i]) = order[i];
    // A row added now starts rectangles of its own.
    above_.clear();
    this_row_.clear();
    return rects_;
}

} // namespace pc
