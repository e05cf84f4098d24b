// The window's own chords besides Alt+Enter, in one table: the key each is
// taken on (always under Alt, so that the program keeps every plain key),
// its name for a person and what it does. The window takes them by this
// table and the help chord lists them from it, so the list shown is the one
// in force. None of their keys reaches the program.
//
// Alt with a function key, a letter or a digit is what desktops take for
// themselves (Alt+F1 to F10 open menus, close, move, resize and maximise
// windows on the common desktops; Alt+digit changes workspace on tiling
// ones), so the chords added later are on keys they leave alone: /, Pause,
// the full stop and minus and equals (slower, faster: "-" and "+").
#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "pc/devices/keyboard.h"

namespace pc {

enum class WindowChord {
    screenshot,          // the frame as the adapter sends it
    screenshot_as_shown, // the frame in the 4:3 shape the window gives it
    record,              // starts or stops a recording of the frames
    help,                // lists these chords
    pause,               // holds the machine at a frame start, or lets it go on
    step,                // while held, lets exactly one frame go by
    slower,              // the next pace down: 2x, 1x, 1/2x, 1/4x
    faster,              // the next pace up: 1/4x, 1/2x, 1x, 2x, as fast as it goes
};

struct WindowChordKey {
    Key key;
    WindowChord chord;
    std::string_view name; // "Alt+F12"
    std::string_view does; // "screenshot as the adapter sends it"
};

inline constexpr std::array<WindowChordKey, 8> window_chord_keys{{
    {Key::slash, WindowChord::help, "Alt+/", "this list of the window's keys"},
    {Key::pause, WindowChord::pause, "Alt+Pause", "pause at the next frame, or go on"},
    {Key::period, WindowChord::step, "Alt+.",
     "while paused, one frame on; at a break, on to the frame's end"},
    {Key::minus, WindowChord::slower, "Alt+-", "slower: 2x, 1x, 1/2x, 1/4x"},
    {Key::equals, WindowChord::faster, "Alt+=", "faster: 1/4x to 2x, then as fast as it goes"},
    {Key::f12, WindowChord::screenshot, "Alt+F12", "screenshot, as the adapter sends the frame"},
    {Key::f11, WindowChord::screenshot_as_shown, "Alt+F11", "screenshot in the window's 4:3 shape"},
    {Key::f9, WindowChord::record, "Alt+F9", "start or stop recording the frames"},
}};

// The chord a key under Alt is, if any.
inline std::optional<WindowChord> window_chord_for(Key k) {
    for (const auto& c : window_chord_keys)
        if (c.key == k) return c.chord;
    return std::nullopt;
}

// The name of the chord's key, "Alt+F9".
inline std::string_view window_chord_name(WindowChord chord) {
    for (const auto& c : window_chord_keys)
        if (c.chord == chord) return c.name;
    return {};
}

} // namespace pc
