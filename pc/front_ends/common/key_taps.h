// Host key events come in batches: a quick tap, or any key while the program
// was busy, can bring a press and its release in one go, and a program that
// looks at its key table once a frame would never see the key down. So a
// release is held back until the key has been down for a minimum time.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "pc/devices/keyboard.h"

namespace pc {

class KeyTaps {
  public:
    using Time = std::chrono::steady_clock::time_point;
    // Longer than two frames at 60 Hz, shorter than any deliberate press.
    static constexpr std::chrono::milliseconds minimum_press{40};

    explicit KeyTaps(std::function<void(Key, bool down)> deliver) : deliver_(std::move(deliver)) {}

    void key(Key k, bool down, Time now);
    // Delivers the releases that are due.
    void tick(Time now);
    std::optional<Time> deadline() const;
    // Delivers every held-back release now.
    void flush();

  private:
    struct Down {
        Key key;
        Time since;
        std::optional<Time> release_at;
    };
    void finish(size_t index);

    std::function<void(Key, bool)> deliver_;
    std::vector<Down> down_;
};

} // namespace pc
