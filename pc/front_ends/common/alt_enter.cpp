/*
 * Sorts keys that go down into three places: held_ for an Alt whose fate is still open, delivered_
 * for keys passed on to next_, and swallowed_ for keys a chord took. key() moves keys between
 * them, and a release is passed on only for a key in delivered_. The owner has to call tick() by
 * deadline() for a lone Alt to go out on time.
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

bool AltEnterChord::alt_down() const {
    if (held_) return true;
    for (Key k : {Key::left_alt, Key::right_alt})
        if (contains(delivered_, k) || contains(swallowed_, k)) return true;
    return false;
}

bool AltEnterChord::take_chord(Key k) {
    if (is_enter(k)) {
        actions_.toggle_fullscreen();
        return true;
    }
    return actions_.chord(k);
}

void AltEnterChord::deliver(Key k, bool down, Time now) {
    if (down) {
        if (!contains(delivered_, k)) delivered_.push_back(k);
    } else {
        remove(delivered_, k);
    }
    next_.key(k, down, now);
}

void AltEnterChord::deliver_held(Time now) {
    if (!held_) return;
    Key k = *held_;
    held_.reset();
    deliver(k, true, now);
}

void AltEnterChord::key(Key k, bool down, Time now) {
    if (!down) {
        if (remove(swallowed_, k)) return;
        if (held_ == k) {
            // A quick tap of Alt alone: the program gets both halves now.
            deliver_held(now);
            deliver(k, false, now);
            return;
        }
        // Only what the program saw go down comes up.
        if (contains(delivered_, k)) deliver(k, false, now);
        return;
    }
    // take_chord() acts as it tests, so it is asked only with an Alt down. If Enter comes 300 ms
    // after an Alt that tick() has already delivered, only Enter is swallowed and the Alt's
    // release still goes on.
    if (alt_down() && take_chord(k)) {
        if (held_) {
            swallowed_.push_back(*held_);
            held_.reset();
        }
        swallowed_.push_back(k);
        return;
    }
    // A second Alt is not held: it sends the first one on and follows it.
    if (is_alt(k) && !held_ && !alt_down()) {
        held_ = k;
        held_since_ = now;
        return;
    }
    deliver_held(now);
    deliver(k, true, now);
}

void AltEnterChord::tick(Time now) {
    if (held_ && now - held_since_ >= hold) deliver_held(now);
}

std::optional<AltEnterChord::Time> AltEnterChord::deadline() const {
    if (!held_) return std::nullopt;
    return held_since_ + hold;
}

void AltEnterChord::release_all(Time now) {
    held_.reset();
    // A late release of a forgotten key is in no list, so key() ignores it.
    swallowed_.clear();
    while (!delivered_.empty()) deliver(delivered_.back(), false, now);
}

} // namespace pc
