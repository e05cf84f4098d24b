// The resident mouse driver behind interrupt 0x33: reset, position, ranges,
// sensitivity and the event handler, with the position kept in the driver's
// own units (eight for one pixel of a 320-pixel-wide screen). Mouse hardware
// reports (from the window front end or scripted input) move the position and
// queue event calls, which the machine delivers at a bus access, outside any
// interrupt routine, by a far call to the registered handler.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/bios_services.h"
#include "platform/dpmi.h"

namespace pc {

class Board;

class MouseDriver {
  public:
    // Condition bits of an event, as in the event mask, and the button bits
    // (platform/bios_services.h).
    static constexpr uint16_t moved = mouse_event::moved, left_pressed = mouse_event::left_pressed,
                              left_released = mouse_event::left_released,
                              right_pressed = mouse_event::right_pressed,
                              right_released = mouse_event::right_released,
                              middle_pressed = mouse_event::middle_pressed,
                              middle_released = mouse_event::middle_released;
    static constexpr uint8_t left_button = mouse_event::left_button,
                             right_button = mouse_event::right_button,
                             middle_button = mouse_event::middle_button;
    // Host input comes in pixels of the emulated screen; the mouse counts
    // eight mickeys for one, which at the normal sensitivity is eight units,
    // so the pointer keeps pace with the host pointer.
    static constexpr int32_t mickeys_per_pixel = 8;
    // Sensitivity 50 is the normal speed: one mickey moves one unit.
    static constexpr uint16_t normal_sensitivity = 50;
    // Event calls waiting beyond this are merged into the latest one.
    static constexpr size_t queue_limit = 64;

    struct Range {
        int32_t min = 0, max = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };
    // What a program's handler is called with.
    struct EventCall {
        RealPtr handler;
        RealModeRegs regs{};
    };

    explicit MouseDriver(bool installed);

    // Interrupt 0x33.
    void interrupt(Board& m, RealModeRegs& r);

    // --- the mouse hardware ---------------------------------------------
    // One report: a motion in mickeys and the button state after it (bits as
    // above). Leads to at most one event call.
    void report(int32_t dx_mickeys, int32_t dy_mickeys, uint8_t buttons);
    void move(int32_t dx_mickeys, int32_t dy_mickeys) { report(dx_mickeys, dy_mickeys, buttons_); }
    void set_buttons(uint8_t buttons) { report(0, 0, buttons); }

    // The next event call to deliver, if any is waiting and the handler still
    // asks for its conditions.
    std::optional<EventCall> take_event_call();
    bool has_event() const { return !events_.empty(); }

    // --- state, for the machine and tests -------------------------------
    bool installed() const { return installed_; }
    RealPtr handler() const { return handler_; }
    uint16_t handler_mask() const { return mask_; }
    // The audit's question: does the driver hold the handler it had at start?
    bool handler_restored() const { return handler_ == RealPtr{} && mask_ == 0; }
    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    uint8_t buttons() const { return buttons_; }
    Range x_range() const { return x_range_; }
    Range y_range() const { return y_range_; }
    uint16_t horizontal_sensitivity() const { return sensitivity_x_; }
    uint16_t vertical_sensitivity() const { return sensitivity_y_; }
    uint16_t double_speed_threshold() const { return threshold_; }

  private:
    struct Event {
        uint16_t conditions;
        uint8_t buttons;
        int32_t x, y;
        int16_t mickeys_x, mickeys_y;
    };

    void reset();
    void clamp_position();
    // Mickeys to units at a sensitivity, keeping what a slow motion leaves over.
    static int32_t scale(int32_t mickeys, uint16_t sensitivity, int64_t& remainder);

    bool installed_;
    RealPtr handler_{};
    uint16_t mask_ = 0;
    int32_t x_ = 0, y_ = 0;
    uint8_t buttons_ = 0;
    Range x_range_, y_range_;
    uint16_t sensitivity_x_ = normal_sensitivity, sensitivity_y_ = normal_sensitivity;
    uint16_t threshold_ = 64;
    int64_t remainder_x_ = 0, remainder_y_ = 0;
    int16_t mickeys_x_ = 0, mickeys_y_ = 0; // running counts, as the driver passes in SI, DI
    std::deque<Event> events_;
};

} // namespace pc
