// The way a key pressed in the window takes to the virtual keyboard, one
// stage after the other, in the order they are built here:
//   1. chords_    (common/alt_enter.h): Alt+Enter and the window's other Alt
//                 chords are taken out; a lone Alt waits a moment for Enter.
//   2. taps_      (common/key_taps.h): a release is held back until the key
//                 has been down long enough for a program that looks once a
//                 frame to see it.
//   3. keyboard_  (common/key_stage.h): the machine's keyboard, through the
//                 host port.
// A request to leave presses its Esc on the keyboard past these
// (common/leave_by_escape.h): it is no key of the host's.
#pragma once
#include <algorithm>
#include <optional>

#include "pc/front_ends/common/alt_enter.h"
#include "pc/front_ends/common/key_stage.h"
#include "pc/front_ends/common/key_taps.h"

namespace pc {

class WindowKeys {
  public:
    // The chords act through `actions`, which outlives the keys.
    explicit WindowKeys(AltEnterChord::Actions& actions) : chords_(taps_, actions) {}
    WindowKeys(const WindowKeys&) = delete;
    WindowKeys& operator=(const WindowKeys&) = delete;

    void attach(HostPort& host) { keyboard_.attach(host); }

    // A host key went down or up (host repeats are not passed in).
    void key(Key k, bool down, HostTime now) { chords_.key(k, down, now); }
    // Time passes: what was held back long enough goes on.
    void tick(HostTime now) {
        chords_.tick(now);
        taps_.tick(now);
    }
    // When tick has something to do next, if ever.
    std::optional<HostTime> deadline() const {
        std::optional<HostTime> chord = chords_.deadline(), tap = taps_.deadline();
        if (chord && tap) return std::min(*chord, *tap);
        return chord ? chord : tap;
    }
    // The focus went elsewhere: every key the program saw go down comes up.
    void focus_lost(HostTime now) { chords_.release_all(now); }
    // The window goes: that, and the releases held back are delivered now.
    void window_closed(HostTime now) {
        chords_.release_all(now);
        taps_.flush(now);
    }

  private:
    ToKeyboard keyboard_;
    KeyTaps taps_{keyboard_};
    AltEnterChord chords_;
};

} // namespace pc
