/*
 * Passes a press on at once and holds its release until the key has been down for minimum_press.
 * key() records a delivered press in down_, then either finishes it or sets its due time, which
 * deadline() reports and tick() or flush() acts on.
 */
#include "pc/front_ends/common/key_taps.h"

namespace pc {

void KeyTaps::finish(size_t index) {
    Key k = down_[index].key;
    down_.erase(down_.begin() + std::ptrdiff_t(index));
    deliver_(k, false);
}

void KeyTaps::key(Key k, bool down, Time now) {
    for (size_t i = 0; i < down_.size(); ++i) {
        if (down_[i].key != k) continue;
        if (down) {
            // Pressed again before its held-back release: that comes first.
            if (down_[i].release_at)
                finish(i);
            else
                return;
            break;
        }
        // Down at 0 ms and up at 10 ms puts the release at 40 ms; up at 55 ms is delivered at
        // once.
        if (now - down_[i].since >= minimum_press)
            finish(i);
        else
            down_[i].release_at = down_[i].since + minimum_press;
        return;
    }
    if (!down) {
        deliver_(k, false);
        return;
    }
    down_.push_back({k, now, std::nullopt});
    deliver_(k, true);
}

void KeyTaps::tick(Time now) {
    for (size_t i = 0; i < down_.size();) {
        if (down_[i].release_at && now >= *down_[i].release_at)
            finish(i);
        else
            ++i;
    }
}

void KeyTaps::flush() {
    for (size_t i = 0; i < down_.size();) {
        if (down_[i].release_at)
            finish(i);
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
