#include "pc/firmware/mouse_driver.h"

#include <algorithm>

#include "pc/firmware/board.h"

namespace pc {

namespace {
// Coordinates travel in 16-bit registers as signed values.
int32_t signed16(uint16_t v) {
    return int16_t(v);
}
// Keeps the low 16 bits, so -1 becomes 0xFFFF and a counter passing 32767 wraps to negative.
uint16_t narrow16(int64_t v) {
    return uint16_t(uint64_t(v));
}

// The driver's ranges after a reset: a 320 x 240 screen at eight units a pixel.
constexpr MouseDriver::Range default_x{0, 320 * mouse_units::per_pixel - 1};
constexpr MouseDriver::Range default_y{0, 240 * mouse_units::per_pixel - 1};
} // namespace

MouseDriver::MouseDriver(bool installed) : installed_(installed) {
    reset();
}

void MouseDriver::reset() {
    // The reset turns the event calls off (a call mask of 0) and keeps the
    // handler's address: a program that exchanges handlers after its reset
    // is handed back the one that was there, to give back at its exit.
    mask_ = 0;
    x_range_ = default_x;
    y_range_ = default_y;
    x_ = (x_range_.min + x_range_.max + 1) / 2;
    y_ = (y_range_.min + y_range_.max + 1) / 2;
    sensitivity_x_ = sensitivity_y_ = normal_sensitivity;
    threshold_ = 64;
    remainder_x_ = remainder_y_ = 0;
    mickeys_x_ = mickeys_y_ = 0;
    events_.clear();
}

void MouseDriver::clamp_position() {
    x_ = std::clamp(x_, x_range_.min, x_range_.max);
    y_ = std::clamp(y_, y_range_.min, y_range_.max);
}

void MouseDriver::interrupt(Board& m, RealModeRegs& r) {
    m.journal().add(format("int 33 ax=%04X bx=%04X cx=%04X dx=%04X es=%04X", r.ax(), r.bx(), r.cx(),
                           r.dx(), r.es));
    if (!installed_) {
        // No driver: the vector points at an IRET, and the reset answers AX = 0.
        if (r.ax() == mouse_function::reset) r.set_ax(0);
        return;
    }
    switch (r.ax()) {
    case mouse_function::reset: // and status: the defaults, with no event calls
        reset();
        r.set_ax(mouse_function::installed);
        r.set_bx(2); // two buttons
        break;
    case mouse_function::position: // and buttons
        r.set_bx(buttons_);
        r.set_cx(narrow16(x_));
        r.set_dx(narrow16(y_));
        break;
    case mouse_function::set_position:
        x_ = signed16(r.cx());
        y_ = signed16(r.dx());
        clamp_position();
        break;
    case mouse_function::horizontal_range:
    case mouse_function::vertical_range: {
        int32_t a = signed16(r.cx()), b = signed16(r.dx());
        (r.ax() == mouse_function::horizontal_range ? x_range_ : y_range_) =
            Range{std::min(a, b), std::max(a, b)};
        clamp_position();
        break;
    }
    case mouse_function::set_handler:
        handler_ = {r.es, r.dx()};
        mask_ = r.cx();
        break;
    case mouse_function::exchange_handler: {
        RealPtr old = handler_;
        uint16_t old_mask = mask_;
        handler_ = {r.es, r.dx()};
        mask_ = r.cx();
        r.es = old.segment;
        r.set_dx(old.offset);
        r.set_cx(old_mask);
        break;
    }
    case mouse_function::set_sensitivity:
        sensitivity_x_ = std::min<uint16_t>(r.bx(), 100);
        sensitivity_y_ = std::min<uint16_t>(r.cx(), 100);
        threshold_ = r.dx();
        break;
    case mouse_function::get_sensitivity:
        r.set_bx(sensitivity_x_);
        r.set_cx(sensitivity_y_);
        r.set_dx(threshold_);
        break;
    default: break;
    }
}

// Carries the fraction of a unit over to the next call, so slow movement is not lost. At half the
// normal sensitivity, 3 mickeys give 1 unit and leave a half, and 1 more mickey then gives another
// unit. The limit of 0x10000 exceeds the widest 16-bit range, so a capped step still reaches the
// edge.
int32_t MouseDriver::scale(int32_t mickeys, uint16_t sensitivity, int64_t& remainder) {
    int64_t total = remainder + int64_t(mickeys) * sensitivity;
    int64_t units = total / normal_sensitivity;
    remainder = total - units * normal_sensitivity;
    return int32_t(std::clamp<int64_t>(units, -0x10000, 0x10000));
}

void MouseDriver::report(int32_t dx, int32_t dy, uint8_t buttons) {
    if (!installed_) return;
    uint16_t conditions = 0;
    if (dx != 0 || dy != 0) {
        conditions |= moved;
        x_ += scale(dx, sensitivity_x_, remainder_x_);
        y_ += scale(dy, sensitivity_y_, remainder_y_);
        clamp_position();
        mickeys_x_ = int16_t(narrow16(int64_t(mickeys_x_) + dx));
        mickeys_y_ = int16_t(narrow16(int64_t(mickeys_y_) + dy));
    }
    buttons &= left_button | right_button | middle_button;
    // Compares with the previous state, so a change from left alone to right alone gives a release
    // and a press in the same event.
    uint8_t pressed = uint8_t(buttons & ~buttons_), released = uint8_t(buttons_ & ~buttons);
    buttons_ = buttons;
    if (pressed & left_button) conditions |= left_pressed;
    if (released & left_button) conditions |= left_released;
    if (pressed & right_button) conditions |= right_pressed;
    if (released & right_button) conditions |= right_released;
    if (pressed & middle_button) conditions |= middle_pressed;
    if (released & middle_button) conditions |= middle_released;
    // By now the state is up to date, so function 0x0003 sees the change even when no handler
    // wants it.
    if (!(conditions & mask_)) return;

    Event e{conditions, buttons_, x_, y_, mickeys_x_, mickeys_y_};
    if (events_.size() < queue_limit) {
        events_.push_back(e);
    } else {
        // A handler that cannot keep up gets the newest state with every
        // condition it missed.
        e.conditions = uint16_t(e.conditions | events_.back().conditions);
        events_.back() = e;
    }
}

// Events with no condition left under the current mask are discarded, so a mask of 0 empties the
// queue and nothing is returned.
std::optional<MouseDriver::EventCall> MouseDriver::take_event_call() {
    while (!events_.empty()) {
        Event e = events_.front();
        events_.pop_front();
        // The handler may have changed since: it is called only for what it asks for now.
        uint16_t conditions = uint16_t(e.conditions & mask_);
        if (!conditions) continue;
        EventCall call;
        call.handler = handler_;
        call.regs.set_ax(conditions);
        call.regs.set_bx(e.buttons);
        call.regs.set_cx(narrow16(e.x));
        call.regs.set_dx(narrow16(e.y));
        // The cast avoids sign extension: a count of -1 is passed as 0xFFFF.
        call.regs.esi = uint16_t(e.mickeys_x);
        call.regs.edi = uint16_t(e.mickeys_y);
        return call;
    }
    return std::nullopt;
}

} // namespace pc
