#include "pc/front_ends/common/update_rects.h"

#include <algorithm>

namespace pc {

namespace {

Drawn joined(const Drawn& a, const Drawn& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Pixels a joined rectangle would send that neither of the two holds.
uint64_t waste(const Drawn& a, const Drawn& b) {
    return joined(a, b).area() - a.area() - b.area();
}

// A rectangle costs the server about as much as copying this many pixels
// more: below it, joining is cheaper than a request of its own.
constexpr uint64_t request_cost = 2048;

} // namespace

void UpdateRects::add_row(uint32_t y, uint32_t x0, uint32_t x1) {
    if (x1 <= x0) return;
    Drawn row{x0, y, x1, y + 1};
    // A span that continues a rectangle just above it (the rows of one
    // enlarged source row have the same spans) grows it; so does one that
    // wastes little joined to the latest rectangle, if that ends just above.
    for (auto r = rects_.rbegin(); r != rects_.rend() && r->y1 >= y; ++r) {
        if (r->y1 == y && r->x0 == x0 && r->x1 == x1) {
            r->y1 = y + 1;
            return;
        }
    }
    if (!rects_.empty() && rects_.back().y1 == y && waste(rects_.back(), row) < request_cost) {
        rects_.back() = joined(rects_.back(), row);
        return;
    }
    rects_.push_back(row);
}

const std::vector<Drawn>& UpdateRects::rects() {
    if (rects_.size() <= most) return rects_;
    // Too many: the neighbours that waste least together are joined, until
    // few enough are left. waste_[i] is that of rects_[i] and rects_[i + 1].
    waste_.resize(rects_.size() - 1);
    for (size_t i = 0; i + 1 < rects_.size(); ++i) waste_[i] = waste(rects_[i], rects_[i + 1]);
    while (rects_.size() > most) {
        const size_t best = size_t(std::min_element(waste_.begin(), waste_.end()) - waste_.begin());
        rects_[best] = joined(rects_[best], rects_[best + 1]);
        rects_.erase(rects_.begin() + std::ptrdiff_t(best) + 1);
        waste_.erase(waste_.begin() + std::ptrdiff_t(best));
        if (best > 0) waste_[best - 1] = waste(rects_[best - 1], rects_[best]);
        if (best < waste_.size()) waste_[best] = waste(rects_[best], rects_[best + 1]);
    }
    return rects_;
}

} // namespace pc
