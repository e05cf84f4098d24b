/*
 * Each write is counted under its (port, register) pair and also put in a ring of recent writes; a
 * frame start copies the finished record aside and begins an empty one.
 */
#include "pc/diagnostics/port_write_log.h"

namespace pc {

void PortWriteLog::port_written(const PortWrite& w) {
    FrameRecord& f = current_;
    // A frame's writes come in runs to the same register (the Map Mask
    // before every store): the pair last counted is looked at first.
    Group* group = nullptr;
    // The bound matters in a fresh record, where last_hit_ is 0 but no group exists yet.
    if (last_hit_ < f.group_count && f.groups[last_hit_].port == w.port &&
        f.groups[last_hit_].register_index == w.register_index) {
        group = &f.groups[last_hit_];
    } else {
        for (size_t i = 0; i < f.group_count; ++i) {
            if (f.groups[i].port == w.port && f.groups[i].register_index == w.register_index) {
                group = &f.groups[i];
                last_hit_ = i;
                break;
            }
        }
        if (!group && f.group_count < max_groups) {
            last_hit_ = f.group_count++;
            group = &f.groups[last_hit_];
            *group = Group{w.port, w.register_index, 0, 0};
        }
    }
    if (group) {
        ++group->count;
        group->last_value = w.value;
    } else {
        ++f.uncounted;
    }
    if (f.writes < log_length) {
        f.log[f.writes] = w;
    } else {
        // With log_length 64, the 65th write lands in slot 0 and log_start becomes 1, the slot of
        // the second write, now the oldest.
        f.log[f.log_start] = w;
        f.log_start = (f.log_start + 1) % log_length;
    }
    ++f.writes;
}

void PortWriteLog::frame_started(uint32_t number) {
    last_ = current_;
    current_ = FrameRecord{};
    current_.frame = number;
    // The very first record never passes here and stays not whole.
    current_.whole = true;
    last_hit_ = 0;
    ++frames_ended_;
}

} // namespace pc
