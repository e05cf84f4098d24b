// A video's clock: the mode's own refresh as an exact fraction of a second,
// from the CRTC's timing, and the even re-timing to a whole rate.
#pragma once
#include <cstdint>
#include <string>

#include "pc/devices/vga/crtc_timing.h"

namespace pc {

// A duration of num / den seconds, in lowest terms.
struct Rational {
    uint64_t num = 0, den = 1;
    friend bool operator==(const Rational&, const Rational&) = default;
};

// One frame's duration: dots per line x lines per frame / the dot clock,
// exactly (mode 13h: 800 x 449 / 25 175 000 s, 70.086 Hz).
Rational frame_duration(const CrtcTiming& timing);

// Which video frames each machine frame becomes when frames of `source`
// seconds are shown at `rate` a second: video frame k shows the machine
// frame on show at k / rate, so frames are repeated or left out evenly, as
// a line is drawn on a grid.
class Retiming {
  public:
    Retiming(Rational source, uint32_t rate) : source_(source), rate_(rate) {}
    // How many video frames machine frame `index` (from 0) gives, 0 when it
    // is left out; to be asked in order, each index once.
    uint32_t frames_for(uint64_t index);
    // The line said at start: what becomes of the frames.
    std::string describe() const;

  private:
    Rational source_;
    uint32_t rate_;
    uint64_t next_ = 0; // the next video frame
};

} // namespace pc
