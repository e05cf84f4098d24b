// The window's host events: keys into the key chain (window_keys.h), the
// pointer and its buttons to the mouse, the close button and the signals as
// requests to leave, and what the window's changes mean for the picture.
#include <SDL.h>

#include "pc/firmware/mouse_driver.h"
#include "pc/front_ends/window/sdl_keymap.h"
#include "pc/front_ends/window/window.h"

namespace pc {

namespace {

uint8_t button_bit(uint8_t sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT: return MouseDriver::left_button;
    case SDL_BUTTON_RIGHT: return MouseDriver::right_button;
    case SDL_BUTTON_MIDDLE: return MouseDriver::middle_button;
    default: return 0;
    }
}

} // namespace

void Window::tell_buttons(std::optional<uint8_t> buttons) {
    if (buttons && host()) host()->pointer_buttons(*buttons);
}

void Window::leave(int forced_status) {
    if (host()) leave_.request(*host(), host_now(), forced_status);
}

void Window::take_motion() {
    if (!pending_motion_) return;
    auto [x, y] = *pending_motion_;
    pending_motion_.reset();
    auto [dx, dy] = motion_.moved_to(x, y);
    if ((dx || dy) && host()) host()->pointer_motion(dx, dy);
}

namespace {

bool is_modifier(SDL_Scancode key) {
    switch (key) {
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI: return true;
    default: return false;
    }
}

} // namespace

bool Window::help_takes(const SDL_Event& e) {
    if (e.type == SDL_KEYUP && int(e.key.keysym.scancode) == help_key_) {
        help_key_ = -1;
        return true;
    }
    // The chord's own keys come up, and a modifier goes down for the next
    // chord, with the list still shown.
    if (help_.empty() || e.type != SDL_KEYDOWN || e.key.repeat ||
        is_modifier(e.key.keysym.scancode))
        return false;
    help_key_ = int(e.key.keysym.scancode);
    hide_help();
    return true;
}

void Window::handle(const SDL_Event& e) {
    if (panel_takes(e)) return;
    if (help_takes(e)) return;
    Time now = host_now();
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE)
        pending_motion_.reset();
    else if (e.type != SDL_MOUSEMOTION)
        take_motion();
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // The virtual keyboard repeats a held key by its own typematic
        // timing; the host's repeats would come on top.
        if (e.key.repeat) break;
        if (auto k = key_for(e.key.keysym.scancode)) keys_.key(*k, e.type == SDL_KEYDOWN, now);
        break;
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // Taken with the next event: the pointer leaving the window first
        // reports a motion to the edge, which is no motion of the program's.
        take_motion();
        pending_motion_ = {e.motion.x, e.motion.y};
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        uint8_t bit = button_bit(e.button.button);
        if (!bit) break;
        tell_buttons(e.type == SDL_MOUSEBUTTONDOWN ? buttons_.press(bit, now)
                                                   : buttons_.release(bit));
        break;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: leave(0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            buttons_.focus_gained(now);
            motion_.forget();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            keys_.focus_lost(now);
            tell_buttons(buttons_.release_all());
            motion_.forget();
            break;
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE: motion_.forget(); break;
        case SDL_WINDOWEVENT_RESIZED:
            if (window_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) &&
                Size{e.window.data1, e.window.data2} != asked_size_)
                resized_by_user_ = true;
            motion_.forget();
            shown_.lose();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            motion_.forget();
            shown_.lose();
            break;
        case SDL_WINDOWEVENT_EXPOSED: shown_.lose(); break;
        default: break;
        }
        break;
    case SDL_QUIT: leave(0); break;
    default: break;
    }
}

void Window::pump() {
    if (!window_) return;
    // One read of the display connection, then what it brought: polling
    // for each event would ask the connection again each time.
    SDL_PumpEvents();
    SDL_Event e;
    // What an event leads to (a chord, a change of size) may talk to the
    // display in turn.
    events_may_wait_unseen_ = false;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        handle(e);
        events_may_wait_unseen_ = true;
    }
    take_motion();
    // A picture lost (a resize, an expose) while no frame comes to draw it
    // anew, paused or held at a break, is drawn again at once from the frame
    // on show, with the help over it if it is up; running, this is only the
    // next frame's drawing come early.
    if (shown_.must_draw_whole()) redraw();
}

} // namespace pc
