#include "pc/front_ends/canvas/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <emscripten.h>

#include "pc/core/settings.h"
#include "pc/core/stop.h"
#include "pc/devices/keyboard.h"
#include "pc/devices/vga/dac_colour.h"
#include "pc/firmware/mouse_driver.h"
#include "pc/front_ends/common/dom_keymap.h"
#include "pc/front_ends/common/real_time_wait.h"

// The page's side, as the program's side of the page has it (web/program.js):
// Module.korvelScreen. These stubs only move values between the machine's
// memory and it.
// clang-format off
EM_JS(void, korvel_screen_graphics, (int on), {
    Module.korvelScreen.setGraphics(!!on);
});
EM_JS(void, korvel_screen_size, (int32_t* out), {
    const size = Module.korvelScreen.pictureSize();
    HEAP32[out >> 2] = size.cssWidth;
    HEAP32[(out >> 2) + 1] = size.cssHeight;
});
// The page's pause (the screen's, shared by its programs) and its switch-off
// of this one program, read as the program waits: the page must not call into
// a program that is asleep, whose stack its call would run over.
EM_JS(int, korvel_screen_paused, (), {
    return Module.korvelScreen.paused ? 1 : 0;
});
// The program has come to stand in its wait: the frame on show is the one the
// pause holds.
EM_JS(void, korvel_screen_holding, (), {
    Module.korvelScreen.holding();
});
EM_JS(int, korvel_page_switched_off, (), {
    return Module.korvelSwitchedOff ? 1 : 0;
});
EM_JS(int, korvel_screen_visible, (), {
    return Module.korvelScreen.visible() ? 1 : 0;
});
// The page's side copies what it keeps: the machine's buffers change under it.
EM_JS(void, korvel_screen_picture, (const uint8_t* indexes, int width, int height,
                                    const uint8_t* colours, uint32_t number), {
    Module.korvelScreen.picture(HEAPU8.subarray(indexes, indexes + width * height), width, height,
                                HEAPU8.subarray(colours, colours + 768), number >>> 0);
});
EM_JS(void, korvel_screen_frame_shown, (uint32_t number, double machine_ms), {
    Module.korvelScreen.frameShown(number >>> 0, machine_ms);
});
EM_JS(int, korvel_screen_take_events, (pc::PageEvent* to, int capacity), {
    const events = Module.korvelScreen.takeEvents(capacity);
    for (let i = 0; i < events.length; ++i) {
        const e = events[i], at = to + i * 32;
        HEAP32[at >> 2] = e.kind;
        HEAP32[(at >> 2) + 1] = e.x | 0;
        HEAP32[(at >> 2) + 2] = e.y | 0;
        HEAP32[(at >> 2) + 3] = e.button | 0;
        stringToUTF8(e.code || "", at + 16, 16);
    }
    return events.length;
});
EM_JS(void, korvel_screen_text, (const uint8_t* cells, int columns, int rows,
                                 const uint32_t* colours, int cursor_column, int cursor_row), {
    const palette = [];
    for (let i = 0; i < 16; ++i) palette.push(HEAPU32[(colours >> 2) + i]);
    Module.korvelScreen.showText({
        columns: columns, rows: rows,
        cells: HEAPU8.slice(cells, cells + columns * rows * 4),
        colours: palette, cursorColumn: cursor_column, cursorRow: cursor_row,
    });
});
// clang-format on

// The page hands the program's standard output here, line by line.
extern "C" EMSCRIPTEN_KEEPALIVE void korvel_console_write(const char* text) {
    if (!text) return;
    if (pc::Canvas* canvas = pc::Canvas::current()) canvas->console_write(text);
}

// The page checks the settings its form and its address give before the
// program starts, by the machine's own rules: the line the machine would stop
// with, or "" for a good value.
extern "C" EMSCRIPTEN_KEEPALIVE const char* korvel_check_setting(const char* name,
                                                                 const char* value) {
    static std::string line;
    std::string error = pc::check_setting(name ? name : "", value ? value : "");
    line = error.empty() ? std::string() : pc::setting_error_text(error);
    return line.c_str();
}

namespace pc {

namespace {

using namespace std::chrono_literals;

static_assert(sizeof(PageEvent) == 32, "screen.js writes events 32 bytes apart");

// The page's events are taken this many at a time.
constexpr int event_batch = 64;
// How often a paused program looks whether it may go on.
constexpr unsigned pause_poll_ms = 20;

} // namespace

Canvas::Canvas() {
    current_ = this;
    events_.resize(event_batch);
}

Canvas::~Canvas() {
    if (current_ == this) current_ = nullptr;
}

void Canvas::attach(HostPort& host) {
    FrontEnd::attach(host);
    keyboard_.attach(host);
}

void Canvas::graphics_mode_started() {
    if (graphics_) return;
    graphics_ = true;
    korvel_screen_graphics(1);
    // As a window opening: the pointer resting where the picture appears
    // has not moved, and a click at once is the one that chose the page.
    motion_.forget();
    buttons_.focus_gained(host_now());
    shown_.lose();
}

void Canvas::text_mode_set() {
    if (graphics_) {
        graphics_ = false;
        // Keys and buttons held as the picture goes would stay down for good.
        taps_.flush(host_now());
        tell_buttons(buttons_.reset());
        shown_.forget();
        korvel_screen_graphics(0);
    }
    show_text();
}

bool Canvas::wants_frame(uint32_t) const {
    // Nothing is composed for a page nobody can see.
    return graphics_ && korvel_screen_visible();
}

void Canvas::present(const Frame& frame) {
    // A program behind the host's clock shows frames without waiting.
    if (korvel_page_switched_off()) std::_Exit(exit_switched_off);
    if (!graphics_) return;
    int32_t size[2] = {};
    korvel_screen_size(size);
    motion_.set_picture(Rect{0, 0, size[0], size[1]}, frame.width, frame.height);
    // A frame like the one the page has costs nothing more.
    if (shown_.needs_drawing(frame)) {
        for (unsigned i = 0; i < 256; ++i) {
            Rgb8 c = dac_entry_rgb8(frame.palette, uint8_t(i));
            colours_[i * 3] = c.red;
            colours_[i * 3 + 1] = c.green;
            colours_[i * 3 + 2] = c.blue;
        }
        korvel_screen_picture(frame.pixels.data(), int(frame.width), int(frame.height),
                              colours_.data(), frame.number);
        shown_.shown(frame);
    }
    korvel_screen_frame_shown(frame.number, double(host()->time()) / 1e9);
}

void Canvas::wait_until(Time until) {
    // The host time that went by while paused: the wait runs on the host's
    // clock less that, so a pause holds the program inside this wait, the
    // frame on show stays and no machine time passes.
    Time::duration held{};
    RealTimeWait steps;
    steps.now = [&] { return host_now() - held; };
    // The page's events and held-back releases keep the host's own time.
    steps.run_due = [&](Time) {
        take_events();
        taps_.tick(host_now());
    };
    steps.next_deadline = [this] { return taps_.deadline(); };
    steps.sleep = [&](Time now, Time wake) {
        if (korvel_screen_paused() && !korvel_page_switched_off()) {
            hold_while_paused();
            // Every host moment since `now` was read stood still for the
            // machine, the page's own work around the pause included.
            held = host_now() - now;
            return;
        }
        // The page's timers count whole milliseconds: the wait ends at the
        // first one after the moment. Spinning out the rest would hold the
        // program's thread for most of a millisecond a frame, to meet a moment
        // that the page shows only at its next animation frame anyway.
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
        emscripten_sleep(unsigned(std::max<decltype(ms)>(ms, 1)));
    };
    wait_in_real_time(until, steps);
    if (held != Time::duration{}) host()->host_stood_still(held);
    // As the power switch: no exit path of the program's, and no audit of
    // what it left behind, which was not its doing.
    if (korvel_page_switched_off()) std::_Exit(exit_switched_off);
}

void Canvas::hold_while_paused() {
    korvel_screen_holding();
    while (korvel_screen_paused() && !korvel_page_switched_off()) {
        // Only the screen's new size comes through while paused. Events are
        // taken only right after the pause was seen to go on: the keys of
        // after the pause (queued as soon as it ends) must wait for the keys
        // of before it to be let go.
        take_events();
        emscripten_sleep(pause_poll_ms);
    }
    // The page heard nothing of the keys and buttons while paused (its
    // controls had them), so those held as the pause began are let go,
    // before the events of after the pause are taken.
    let_go_of_everything(host_now());
}

void Canvas::let_go_of_everything(Time now) {
    for (Key k : pressed_) taps_.key(k, false, now);
    pressed_.clear();
    taps_.flush(now);
    tell_buttons(buttons_.release_all());
    motion_.forget();
}

void Canvas::console_write(std::string_view text) {
    if (!host()) return;
    host()->console_write(text);
    if (!graphics_) show_text();
}

void Canvas::take_events() {
    // The page can only have queued events while the program slept; each
    // batch is handled before the next is asked for.
    for (;;) {
        int n = korvel_screen_take_events(events_.data(), event_batch);
        if (n <= 0) return;
        Time now = host_now();
        for (int i = 0; i < n; ++i) handle(events_[size_t(i)], now);
        if (n < event_batch) return;
    }
}

void Canvas::handle(const PageEvent& e, Time now) {
    switch (e.kind) {
    case PageEvent::key_down:
    case PageEvent::key_up: key(e, now); break;
    case PageEvent::pointer_move: {
        if (!graphics_) break;
        auto [dx, dy] = motion_.moved_to(e.x, e.y);
        host()->pointer_motion(dx, dy);
        break;
    }
    case PageEvent::button_down:
    case PageEvent::button_up: button(e, now); break;
    case PageEvent::pointer_lost: motion_.forget(); break;
    case PageEvent::focus_gained:
        buttons_.focus_gained(now);
        motion_.forget();
        break;
    case PageEvent::focus_lost:
        // The page will not hear of the keys and buttons let go elsewhere.
        let_go_of_everything(now);
        break;
    case PageEvent::resized: motion_.forget(); break;
    default: break;
    }
}

void Canvas::key(const PageEvent& e, Time now) {
    auto k = key_for_dom_code(std::string_view(e.code, strnlen(e.code, sizeof e.code)));
    if (!k) return;
    auto held = std::find(pressed_.begin(), pressed_.end(), *k);
    if (e.kind == PageEvent::key_down) {
        if (!graphics_ || held != pressed_.end()) return;
        pressed_.push_back(*k);
        taps_.key(*k, true, now);
    } else {
        // A release whose press the program never had (a key that followed
        // a link to the page, say) is not passed on.
        if (held == pressed_.end()) return;
        pressed_.erase(held);
        taps_.key(*k, false, now);
    }
}

void Canvas::button(const PageEvent& e, Time now) {
    uint8_t bit = uint8_t(e.button) & (MouseDriver::left_button | MouseDriver::right_button |
                                       MouseDriver::middle_button);
    if (e.kind == PageEvent::button_down) {
        if (graphics_) tell_buttons(buttons_.press(bit, now));
    } else {
        tell_buttons(buttons_.release(bit));
    }
}

void Canvas::tell_buttons(std::optional<uint8_t> buttons) {
    if (buttons) host()->pointer_buttons(*buttons);
}

void Canvas::show_text() {
    TextScreen s = host()->text_screen();
    // Four bytes a cell for the page: glyph, foreground, background, blink.
    std::vector<uint8_t> cells(s.cells.size() * 4);
    for (size_t i = 0; i < s.cells.size(); ++i) {
        cells[i * 4] = s.cells[i].glyph;
        cells[i * 4 + 1] = s.cells[i].foreground;
        cells[i * 4 + 2] = s.cells[i].background;
        cells[i * 4 + 3] = s.cells[i].blinks ? 1 : 0;
    }
    korvel_screen_text(cells.data(), int(s.columns), int(s.rows), s.colours.data(),
                       int(s.cursor_column), int(s.cursor_row));
}

} // namespace pc
