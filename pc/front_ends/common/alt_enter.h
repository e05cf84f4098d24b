// Alt+Enter toggles the window between desktop fullscreen and a window, and
// neither key of the chord reaches the program; the window's other Alt
// chords (screenshots, recording) are held back the same way. A demo ends at any key, so a
// lone Alt must not end it while Enter may still follow: Alt is held back a
// moment and delivered late when no Enter comes, or at once when another key
// or its own release comes first.
#pragma once
#include <chrono>
#include <optional>
#include <vector>

#include "pc/front_ends/common/key_stage.h"

namespace pc {

class AltEnterChord final : public KeyStage {
  public:
    using Time = HostTime;
    // How long a lone Alt waits for an Enter.
    static constexpr std::chrono::milliseconds hold{250};

    // What the chords do: the window's.
    class Actions {
      public:
        virtual ~Actions() = default;
        // Alt+Enter: the window between desktop fullscreen and a window.
        virtual void toggle_fullscreen() = 0;
        // Other keys that, under Alt, are the window's own chords: called
        // with each key that goes down under Alt, it acts and returns true
        // when the key is one (then neither key reaches the program).
        virtual bool chord(Key k) = 0;
    };
    // Passes the keys that are no chord on to `next`; both outlive it.
    AltEnterChord(KeyStage& next, Actions& actions) : next_(next), actions_(actions) {}

    // A host key went down or up (host repeats are not passed in).
    void key(Key k, bool down, Time now) override;
    // Time passes: an Alt held back long enough is delivered.
    void tick(Time now);
    // When tick() has something to do, if ever.
    std::optional<Time> deadline() const;
    // Focus went elsewhere: what is held back is dropped, and every key the
    // program saw go down is released, so that none stays down.
    void release_all(Time now);

  private:
    static bool is_alt(Key k) { return k == Key::left_alt || k == Key::right_alt; }
    static bool is_enter(Key k) { return k == Key::enter || k == Key::keypad_enter; }
    bool alt_down() const;
    bool take_chord(Key k);
    void deliver(Key k, bool down, Time now);
    void deliver_held(Time now);

    KeyStage& next_;
    Actions& actions_;
    std::optional<Key> held_;
    Time held_since_{};
    std::vector<Key> delivered_; // down, as the program saw them
    std::vector<Key> swallowed_; // down, and never shown to the program
};

} // namespace pc
