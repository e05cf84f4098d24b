/*
 * Passes a press on at once and records it in down_. The release follows directly if the key has
 * been down for minimum_press; otherwise it waits as release_at until tick(), flush() or a new
 * press of that key sends it.
 */
#include "pc/front_ends/common/key_taps.h"

namespace pc {

void KeyTaps::finish(size_t index, Time now) {
    Key k = down_[index].key;
    down_.erase(down_.begin() + std::ptrdiff_t(index));
    next_.key(k, false, now);
}

void KeyTaps::key(Key k, bool down, Time now) {
    for (size_t i = 0; i < down_.size(); ++i) {
        if (down_[i].key != k) continue;
        if (down) {
            // Pressed again before its held-back release: that comes first.
            if (down_[i].release_at)
                finish(i, now);
            else
                return;
            break;
        }
        // Pressed at 0 ms and released at 10, a key comes up at 40; released at 50, it comes up at
        // once.
        if (now - down_[i].since >= minimum_press)
            finish(i, now);
        else
            down_[i].release_at = down_[i].since + minimum_press;
        return;
    }
    if (!down) {
        next_.key(k, false, now);
        return;
    }
    down_.push_back({k, now, std::nullopt});
    next_.key(k, true, now);
}

void KeyTaps::tick(Time now) {
    // finish() erases entry i, so the index advances only past entries that stay.
    for (size_t i = 0; i < down_.size();) {
        if (down_[i].release_at && now >= *down_[i].release_at)
            finish(i, now);
        else
            ++i;
    }
}

void KeyTaps::flush(Time now) {
    for (size_t i = 0; i < down_.size();) {
        if (down_[i].release_at)
            finish(i, now);
        else
            ++i;
    }
}

std::optional<KeyTaps::Time> KeyTaps::deadline() const {
    std::optional<Time> d;
    for (const Down& k : down_)
        if (k.release_at && (!d || *k.release_at < *d)) d = k.release_at;
    return d;
}

} // namespace pc
