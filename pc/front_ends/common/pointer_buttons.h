// The host pointer's buttons as the mouse driver is to hear of them. The
// click that gives a window (or a page) the focus is meant for the window
// system, not for the program: its press and its release are both kept
// back. A release whose press the driver never heard of is not passed on.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

#include "pc/front_ends/common/host_clock.h"

namespace pc {

class PointerButtons {
  public:
    // A press this soon after the focus came is the click that brought it.
    static constexpr std::chrono::milliseconds focus_click{250};

    void focus_gained(HostTime now) { focus_gained_ = now; }

    // A press or release of one of the mouse driver's button bits. The
    // buttons the driver is to be told now, when they changed.
    std::optional<uint8_t> press(uint8_t bit, HostTime now);
    std::optional<uint8_t> release(uint8_t bit);
    // The focus went: the releases will come elsewhere, so every button
    // counts as let go. The buttons to tell (none) if any was down.
    std::optional<uint8_t> release_all();
    // As release_all, and the presses kept back are forgotten: the window
    // or picture is gone.
    std::optional<uint8_t> reset();

    uint8_t held() const { return held_; }

  private:
    uint8_t held_ = 0;      // as the mouse driver was told
    uint8_t kept_back_ = 0; // pressed to give the focus
    HostTime focus_gained_{};
};

} // namespace pc
