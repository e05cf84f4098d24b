/*
 * Sorts the host's key presses and releases into those the program sees and those kept for the
 * window. key() decides on each one, tick() lets a held-back Alt through when its time is up, and
 * release_all() empties the state. Whether a key stands in held_, delivered_ or swallowed_ when it
 * comes up decides what its release does.
 */
#include "pc/front_ends/common/alt_enter.h"

#include <algorithm>

namespace pc {

namespace {
bool contains(const std::vector<Key>& keys, Key k) {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
}
bool remove(std::vector<Key>& keys, Key k) {
    auto it = std::find(keys.begin(), keys.end(), k);
    if (it == keys.end()) return false;
    keys.erase(it);
    return true;
}
} // namespace

// A swallowed Alt still counts as down, so Enter pressed again under the same Alt toggles again.
bool AltEnterChord::alt_down() const {
    if (held_) return true;
    for (Key k : {Key::left_alt, Key::right_alt})
        if (contains(delivered_, k) || contains(swallowed_, k)) return true;
    return false;
}

bool AltEnterChord::take_chord(Key k) {
    if (is_enter(k)) {
        if (out_.toggle) out_.toggle();
        return true;
    }
    return out_.chord && out_.chord(k);
}

void AltEnterChord::deliver(Key k, bool down) {
    if (down) {
        if (!contains(delivered_, k)) delivered_.push_back(k);
    } else {
        remove(delivered_, k);
    }
    if (out_.deliver) out_.deliver(k, down);
}

void AltEnterChord::deliver_held() {
    if (!held_) return;
    Key k = *held_;
    held_.reset();
    deliver(k, true);
}

void AltEnterChord::key(Key k, bool down, Time now) {
    if (!down) {
        if (remove(swallowed_, k)) return;
        if (held_ == k) {
            // A quick tap of Alt alone: the program gets both halves now.
            deliver_held();
            deliver(k, false);
            return;
        }
        // Only what the program saw go down comes up.
        if (contains(delivered_, k)) deliver(k, false);
        return;
    }
    if (alt_down() && take_chord(k)) {
        // An Alt already delivered stays in delivered_, so its release still reaches the program.
        if (held_) {
            swallowed_.push_back(*held_);
            held_.reset();
        }
        swallowed_.push_back(k);
        return;
    }
    if (is_alt(k) && !held_ && !alt_down()) {
        held_ = k;
        held_since_ = now;
        return;
    }
    // The held Alt goes first: with a plain key pressed 100 ms after Alt, the program sees Alt
    // down, then that key.
    deliver_held();
    deliver(k, true);
}

void AltEnterChord::tick(Time now) {
    if (held_ && now - held_since_ >= hold) deliver_held();
}

std::optional<AltEnterChord::Time> AltEnterChord::deadline() const {
    if (!held_) return std::nullopt;
    return held_since_ + hold;
}

void AltEnterChord::release_all() {
    held_.reset();
    swallowed_.clear();
    while (!delivered_.empty()) deliver(delivered_.back(), false);
}

} // namespace pc
