// The canvas front end, for the browser build: each composed frame that
// differs from the one before goes to the page as it is, colour indexes and
// palette, and the page scales and colours it (in the 4:3 shape of the
// display of the time, crisply) on its own animation frames; the text screen
// shown when the program returns to text mode; the page's keys and pointer
// become the virtual PC's keyboard and mouse (which the machine records as
// scripted input for a replay, as natively with KORVEL_RECORD_INPUT).
//
// The program runs in a worker of the page's (web/program_worker.js), or on
// the page's own thread where the browser starts none. Its waits for the
// retrace yield to that thread's event loop (the build unwinds and rewinds
// the program's stack around each sleep), which is when the page's messages
// come in: its events, queued by the program's side (web/program.js) and
// taken by the front end as the program waits, its pause, its picture's
// size. Time is that thread's clock.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/front_ends/canvas/page_event.h"
#include "pc/front_ends/common/host_clock.h"
#include "pc/front_ends/common/key_stage.h"
#include "pc/front_ends/common/key_taps.h"
#include "pc/front_ends/common/pointer_buttons.h"
#include "pc/front_ends/common/pointer_motion.h"
#include "pc/front_ends/common/shown_frame.h"
#include "pc/machine/front_end.h"

namespace pc {

class Canvas final : public FrontEnd {
  public:
    using Time = HostTime;

    Canvas();
    ~Canvas() override;

    void attach(HostPort& host) override;
    void graphics_mode_started() override;
    void text_mode_set() override;
    bool wants_frame(uint32_t number) const override;
    void present(const Frame& frame) override;
    void wait_until(Time until) override;

    // The program wrote `text` to its standard output: it goes to the text
    // screen, as the console of the time showed it.
    void console_write(std::string_view text);
    // The one canvas of the page, if it is open.
    static Canvas* current() { return current_; }
    // The machine's side it is attached to, null before: the page's other
    // calls (the inspector's) reach the machine through it too.
    HostPort* host_port() const { return host(); }

    // The page's pause (Module.korvelScreen.paused) holds the program in its
    // wait, without machine time passing, so resuming goes on from the same
    // frame; it tells Module.korvelScreen.holding() when it stands there. Its
    // switch-off (Module.korvelSwitchedOff) ends the program at
    // its next wait or frame with this status, and nothing more of it shows.
    static constexpr int exit_switched_off = 0;

  private:
    void take_events();
    // Stands still until the page's pause is lifted or the program switched off.
    void hold_while_paused();
    void handle(const PageEvent& e, Time now);
    void key(const PageEvent& e, Time now);
    void button(const PageEvent& e, Time now);
    void show_text();
    void tell_buttons(std::optional<uint8_t> buttons);
    void let_go_of_everything(Time now);

    static inline Canvas* current_ = nullptr;

    bool graphics_ = false;
    ShownFrame shown_;                   // the picture last handed to the page
    std::array<uint8_t, 768> colours_{}; // its palette in 8-bit components, R, G, B

    // The page's keys on their way to the virtual keyboard: a release whose
    // press the program never had is dropped (key()), then
    //   taps_      a release is held back until the key was down long enough;
    //   keyboard_  the machine's keyboard, through the host port.
    ToKeyboard keyboard_;
    KeyTaps taps_{keyboard_};
    std::vector<Key> pressed_; // keys whose presses went on
    PointerMotion motion_;
    PointerButtons buttons_;
    std::vector<PageEvent> events_;
};

} // namespace pc
