// The port writes of one frame, kept in bounded space: a count per port and
// register, and the latest writes in order. At every retrace start the frame
// under way becomes the last frame, which is what an inspector shows.
#pragma once
#include <array>
#include <cstdint>

#include "pc/diagnostics/port_observer.h"

namespace pc {

class PortWriteLog final : public PortObserver {
  public:
    // Distinct (port, register) pairs counted per frame; more go to `uncounted`.
    static constexpr size_t max_groups = 96;
    // The latest writes of a frame kept in order.
    static constexpr size_t log_length = 64;

    struct Group {
        uint16_t port = 0;
        int16_t register_index = -1;
        uint32_t count = 0;
        uint8_t last_value = 0;
    };

    struct FrameRecord {
        uint32_t frame = 0; // the frame these writes were made in (0: before the first)
        bool whole = false; // watched from its retrace start, not from the middle
        uint32_t writes = 0;
        uint32_t uncounted = 0; // writes beyond max_groups distinct pairs
        size_t group_count = 0;
        std::array<Group, max_groups> groups{}; // in the order first written
        // The last min(writes, log_length) writes, oldest first from log_start.
        std::array<PortWrite, log_length> log{};
        size_t log_start = 0;

        size_t log_size() const { return writes < log_length ? writes : log_length; }
        const PortWrite& log_entry(size_t i) const { return log[(log_start + i) % log_length]; }
    };

    void port_written(const PortWrite& write) override;
    void frame_started(uint32_t number) override;

    // The frame that ended at the latest retrace start.
    const FrameRecord& last_frame() const { return last_; }
    // Whether a whole frame has been recorded yet.
    bool has_last_frame() const { return frames_ended_ > 0; }

  private:
    FrameRecord current_, last_;
    size_t last_hit_ = 0;
    uint32_t frames_ended_ = 0;
};

} // namespace pc
