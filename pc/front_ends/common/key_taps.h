// Host key events come in batches: a quick tap, or any key while the program
// was busy, can bring a press and its release in one go, and a program that
// looks at its key table once a frame would never see the key down. So a
// release is held back until the key has been down for a minimum time.
#pragma once
#include <chrono>
#include <optional>
#include <vector>

#include "pc/front_ends/common/key_stage.h"

namespace pc {

class KeyTaps final : public KeyStage {
  public:
    using Time = HostTime;
    // Longer than two frames at 60 Hz, shorter than any deliberate press.
    static constexpr std::chrono::milliseconds minimum_press{40};

    // Passes the keys on to `next`, which outlives it.
    explicit KeyTaps(KeyStage& next) : next_(next) {}

    void key(Key k, bool down, Time now) override;
    // Delivers the releases that are due.
    void tick(Time now);
    std::optional<Time> deadline() const;
    // Delivers every held-back release now.
    void flush(Time now);

  private:
    struct Down {
        Key key;
        Time since;
        std::optional<Time> release_at;
    };
    void finish(size_t index, Time now);

    KeyStage& next_;
    std::vector<Down> down_;
};

} // namespace pc
