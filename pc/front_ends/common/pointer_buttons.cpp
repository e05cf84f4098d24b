/*
 * Keeps two masks, held_ for buttons reported down and kept_back_ for focus clicks, so that a
 * release can be matched to how its press was treated.
 */
#include "pc/front_ends/common/pointer_buttons.h"

namespace pc {

std::optional<uint8_t> PointerButtons::press(uint8_t bit, HostTime now) {
    if (!bit) return std::nullopt;
    // With focus gained at 0 ms, a press at 249 ms is kept back and one at 250 ms is passed on.
    if (now - focus_gained_ < focus_click) {
        kept_back_ |= bit;
        return std::nullopt;
    }
    held_ |= bit;
    return held_;
}

std::optional<uint8_t> PointerButtons::release(uint8_t bit) {
    if (kept_back_ & bit) {
        kept_back_ &= uint8_t(~bit);
        return std::nullopt;
    }
    if (!(held_ & bit)) return std::nullopt;
    held_ &= uint8_t(~bit);
    return held_;
}

std::optional<uint8_t> PointerButtons::release_all() {
    if (!held_) return std::nullopt;
    held_ = 0;
    return held_;
}

std::optional<uint8_t> PointerButtons::reset() {
    kept_back_ = 0;
    return release_all();
}

} // namespace pc
