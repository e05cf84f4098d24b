// A bitmap whose pixels sit between guard bytes, so that a write outside it
// shows.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <korvel/bitmap.h>

namespace test {

// Holds guard bytes, pixels and guard bytes in one block: a 4 x 3 bitmap takes 64 + 12 + 64 = 140
// bytes, with its pixels at 64 to 75. Only writes within 64 bytes of the pixels are noticed, and
// only if they change the guard value.
class Guarded {
  public:
    static constexpr uint8_t guard = 0xEE;
    static constexpr size_t margin = 64;

    Guarded(int32_t width, int32_t height, uint8_t fill = 0)
        : store_(margin * 2 + size_t(width) * size_t(height), guard) {
        std::fill_n(store_.begin() + margin, size_t(width) * size_t(height), fill);
        rows_.resize(size_t(height));
        for (int32_t y = 0; y < height; ++y) rows_[size_t(y)] = y * width;
        // The bitmap points into both vectors, so neither may be resized after this.
        bitmap_ = Bitmap{width, height, rows_.data(), store_.data() + margin};
    }
    Bitmap* bitmap() { return &bitmap_; }
    uint8_t at(int32_t x, int32_t y) const {
        return bitmap_.pixels[size_t(y) * size_t(bitmap_.width) + size_t(x)];
    }
    bool guards_intact() const {
        for (size_t i = 0; i < margin; ++i)
            if (store_[i] != guard || store_[store_.size() - 1 - i] != guard) return false;
        return true;
    }

  private:
    std::vector<uint8_t> store_;
    std::vector<int32_t> rows_;
    Bitmap bitmap_{};
};

} // namespace test
