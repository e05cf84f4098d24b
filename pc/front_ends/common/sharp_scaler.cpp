#include "pc/front_ends/common/sharp_scaler.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace pc {

namespace {
uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t keep = 256 - weight;
    uint32_t odd = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
    uint32_t even =
        (((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
    return odd | even;
}
// The first column in [from, to) where the two rows differ, or `to`; eight
// columns at a time, as most of a row is unchanged.
uint32_t first_difference(const uint8_t* now, const uint8_t* was, uint32_t from, uint32_t to) {
    uint32_t x = from;
    for (; x + 8 <= to; x += 8) {
        uint64_t a, b;
        std::memcpy(&a, now + x, 8);
        std::memcpy(&b, was + x, 8);
        if (a == b) continue;
        // The byte of the lowest address is the lowest on a little-endian host.
        const int bit = std::endian::native == std::endian::little ? std::countr_zero(a ^ b)
                                                                   : std::countl_zero(a ^ b);
        return x + uint32_t(bit) / 8;
    }
    for (; x < to; ++x)
        if (now[x] != was[x]) return x;
    return to;
}

} // namespace

uint32_t sharp_factor(uint32_t source, uint32_t target) {
    if (source == 0) return 1;
    return std::max<uint32_t>(1, uint32_t((uint64_t(target) + source - 1) / source));
}

std::vector<Tap> sharp_taps(uint32_t source, uint32_t target) {
    std::vector<Tap> taps(target);
    if (source == 0) return taps;
    const uint64_t k = sharp_factor(source, target);
    const int64_t enlarged = int64_t(k * source);
    for (uint32_t j = 0; j < target; ++j) {
        // The centre of output pixel j in enlarged pixels, less half a pixel
        // (the centre of enlarged pixel i is at i + 1/2), in 1/256ths.
        int64_t u =
            int64_t((2 * uint64_t(j) + 1) * uint64_t(enlarged) * 256 / (2 * uint64_t(target))) -
            128;
        int64_t i = u < 0 ? 0 : u / 256;
        int64_t fraction = u < 0 ? 0 : u % 256;
        if (i >= enlarged - 1) {
            i = enlarged - 1;
            fraction = 0;
        }
        Tap& t = taps[j];
        t.first = uint32_t(uint64_t(i) / k);
        t.second = uint32_t(uint64_t(i + (fraction ? 1 : 0)) / k);
        t.weight = t.second == t.first ? 0 : uint32_t(fraction);
        if (t.weight == 0) t.second = t.first;
    }
    return taps;
}

std::pair<size_t, size_t> SharpScaler::spans_of(Columns c) const {
    // Both ends of the spans rise with the output column.
    auto begin = std::partition_point(spans_.begin(), spans_.end(),
                                      [&](const Span& s) { return s.second < c.c0; });
    auto end =
        std::partition_point(begin, spans_.end(), [&](const Span& s) { return s.first < c.c1; });
    return {size_t(begin - spans_.begin()), size_t(end - spans_.begin())};
}

namespace {
// Each of the source pixels [begin, end) as K output pixels, at K * i.
template <uint32_t K>
void expand_whole(const uint8_t* src, const HostColours& colours, uint32_t* out, size_t begin,
                  size_t end) {
    for (size_t i = begin; i < end; ++i) {
        const uint32_t c = colours[src[i]];
        uint32_t* to = out + i * K;
        for (uint32_t n = 0; n < K; ++n) to[n] = c;
    }
}
} // namespace

void SharpScaler::expand(const uint8_t* src, const HostColours& colours, uint32_t* out,
                         size_t begin, size_t end) const {
    // The common window sizes: every source pixel the same whole number
    // of output pixels wide, with no blend (span i is source pixel i).
    switch (whole_factor_) {
    case 2: return expand_whole<2>(src, colours, out, begin, end);
    case 3: return expand_whole<3>(src, colours, out, begin, end);
    case 4: return expand_whole<4>(src, colours, out, begin, end);
    default: break;
    }
    for (size_t i = begin; i < end; ++i) {
        const Span& s = spans_[i];
        uint32_t c = colours[src[s.first]];
        if (s.weight) c = blend(c, colours[src[s.second]], s.weight);
        uint32_t* to = out + s.at;
        for (uint32_t n = 0; n < s.count; ++n) to[n] = c;
    }
}

const uint32_t* SharpScaler::cached_row(const Frame& frame, const HostColours& colours,
                                        uint32_t row) {
    for (int s = 0; s < 2; ++s) {
        if (cached_row_[s] == row) {
            last_slot_ = s;
            return cache_[s].data();
        }
    }
    // The other slot holds the row returned last, which the caller may
    // still be reading.
    int slot = last_slot_ ^ 1;
    last_slot_ = slot;
    cached_row_[slot] = row;
    cache_[slot].resize(target_w_);
    expand(frame.pixels.data() + size_t(row) * frame.width, colours, cache_[slot].data(), 0,
           spans_.size());
    return cache_[slot].data();
}

void SharpScaler::find_output_runs(const Tap& t) {
    output_runs_.clear();
    output_runs_row_ = t.weight == 0 ? int64_t(t.first) : -1;
    const Columns* first = runs_.data() + row_runs_[t.first];
    const Columns* last = runs_.data() + row_runs_[t.first + 1];
    if (t.weight != 0 && t.second != t.first) {
        // A row that blends two source rows changed where either did: the
        // runs of both, in order, those that meet made one.
        const Columns* first_b = runs_.data() + row_runs_[t.second];
        const Columns* last_b = runs_.data() + row_runs_[t.second + 1];
        if (first == last && first_b == last_b) return;
        blended_.clear();
        std::merge(first, last, first_b, last_b, std::back_inserter(blended_),
                   [](const Columns& a, const Columns& b) { return a.c0 < b.c0; });
        size_t kept = 0;
        for (const Columns& c : blended_) {
            if (kept > 0 && c.c0 <= blended_[kept - 1].c1)
                blended_[kept - 1].c1 = std::max(blended_[kept - 1].c1, c.c1);
            else
                blended_[kept++] = c;
        }
        blended_.resize(kept);
        first = blended_.data();
        last = first + kept;
    }
    for (const Columns* c = first; c != last; ++c) {
        auto [begin, end] = spans_of(*c);
        if (begin >= end) continue;
        const uint32_t x0 = spans_[begin].at, x1 = spans_[end - 1].at + spans_[end - 1].count;
        // Runs a column apart can share the blended pixel between them:
        // drawn and sent once, as one run.
        if (!output_runs_.empty() && begin <= output_runs_.back().end) {
            output_runs_.back().end = std::max(output_runs_.back().end, end);
            output_runs_.back().x1 = std::max(output_runs_.back().x1, x1);
            continue;
        }
        output_runs_.push_back({begin, end, x0, x1});
    }
}

Drawn SharpScaler::draw(const Frame& frame, const HostColours& colours, uint32_t* out, size_t pitch,
                        uint32_t width, uint32_t height, const Frame* before) {
    if (frame.width == 0 || frame.height == 0 || width == 0 || height == 0 ||
        frame.pixels.size() < size_t(frame.width) * frame.height)
        return {};
    if (frame.width != source_w_ || width != target_w_) {
        spans_.clear();
        uint32_t at = 0;
        for (const Tap& t : sharp_taps(frame.width, width)) {
            if (!spans_.empty() && t.weight == 0 && spans_.back().weight == 0 &&
                spans_.back().first == t.first)
                ++spans_.back().count;
            else
                spans_.push_back({t.first, t.second, t.weight, 1, at});
            ++at;
        }
        whole_factor_ = width % frame.width == 0 ? width / frame.width : 0;
        for (size_t i = 0; whole_factor_ && i < spans_.size(); ++i)
            if (spans_[i].first != i || spans_[i].weight != 0 || spans_[i].count != whole_factor_)
                whole_factor_ = 0;
    }
    if (frame.height != source_h_ || height != target_h_) rows_ = sharp_taps(frame.height, height);
    source_w_ = frame.width;
    source_h_ = frame.height;
    target_w_ = width;
    target_h_ = height;
    // Every frame brings new pixels and colours.
    cached_row_[0] = cached_row_[1] = -1;

    // What differs from the picture on show, row by row, as runs of
    // columns: changes apart in one row (two stars) are runs of their own,
    // not one run across the row, and an unchanged pixel is neither drawn
    // nor sent (rectangles are joined later only where that is cheaper).
    const bool partial = before && before->width == frame.width && before->height == frame.height &&
                         before->palette == frame.palette &&
                         before->pixels.size() == frame.pixels.size();
    runs_.clear();
    row_runs_.assign(size_t(frame.height) + 1, 0);
    // The rows the scan-out found changed, when it compared them with the
    // picture on show: no other row is looked at.
    const bool listed = partial && frame.changes_known_from(*before);
    const uint32_t* next_listed = frame.changed_rows.data();
    const uint32_t* end_listed = next_listed + frame.changed_rows.size();
    for (uint32_t r = 0; r < frame.height; ++r) {
        row_runs_[r] = uint32_t(runs_.size());
        if (!partial) {
            runs_.push_back({0, frame.width});
            continue;
        }
        if (listed) {
            if (next_listed == end_listed || *next_listed != r) continue;
            ++next_listed;
        }
        const uint8_t* now = frame.pixels.data() + size_t(r) * frame.width;
        const uint8_t* was = before->pixels.data() + size_t(r) * frame.width;
        if (!listed && std::memcmp(now, was, frame.width) == 0) continue;
        for (uint32_t x = first_difference(now, was, 0, frame.width); x < frame.width;
             x = first_difference(now, was, x + 1, frame.width)) {
            if (runs_.size() > row_runs_[r] && x == runs_.back().c1)
                runs_.back().c1 = x + 1;
            else
                runs_.push_back({x, x + 1});
        }
    }
    row_runs_[frame.height] = uint32_t(runs_.size());

    rects_.clear();
    Drawn drawn{width, height, 0, 0};
    output_runs_row_ = -1;
    const Tap* above = nullptr; // the output row just above, if it was drawn
    for (uint32_t y = 0; y < height; ++y) {
        const Tap& t = rows_[y];
        if (t.weight != 0 || int64_t(t.first) != output_runs_row_) find_output_runs(t);
        uint32_t* to = out + size_t(y) * pitch;
        for (const OutputRun& o : output_runs_) {
            drawn = {std::min(drawn.x0, o.x0), std::min(drawn.y0, y), std::max(drawn.x1, o.x1),
                     y + 1};
            rects_.add_row(y, o.x0, o.x1);
            if (t.weight == 0) {
                // A row like the one above (same source row, so the same
                // runs changed) is a copy of it.
                if (above && above->weight == 0 && above->first == t.first)
                    std::memcpy(to + o.x0, to - pitch + o.x0,
                                size_t(o.x1 - o.x0) * sizeof(uint32_t));
                else
                    expand(frame.pixels.data() + size_t(t.first) * frame.width, colours, to,
                           o.begin, o.end);
            } else {
                const uint32_t* ra = cached_row(frame, colours, t.first);
                const uint32_t* rb = cached_row(frame, colours, t.second);
                for (uint32_t x = o.x0; x < o.x1; ++x) to[x] = blend(ra[x], rb[x], t.weight);
            }
        }
        above = output_runs_.empty() ? nullptr : &t;
    }
    return drawn.empty() ? Drawn{} : drawn;
}

} // namespace pc
