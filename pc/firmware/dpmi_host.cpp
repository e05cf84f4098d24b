/*
 * Keeps a client's vectors, locked regions and callbacks in tables, and journals the requests that
 * read or change them together with their outcome. A callback starts in allocate_callback(), which
 * ties a free slot to a routine and a register block. call_callback() finds that slot again from
 * the real-mode address alone and runs the routine through the code registry, until
 * free_callback() empties the slot.
 */
#include "pc/firmware/dpmi_host.h"

#include <algorithm>

namespace pc {

FarPtr DpmiHost::get_vector(uint8_t n) {
    journal_.add(
        format("dpmi 0204 bl=%02X -> %04X:%08X", n, vectors_[n].selector, vectors_[n].offset));
    return vectors_[n];
}

// Only the selector is checked, not the offset. A refused request leaves the old vector in place.
bool DpmiHost::set_vector(uint8_t n, FarPtr at) {
    bool ok = !fail_set_vector &&
              (at.selector == selectors::program_code || at.selector == selectors::host_code);
    journal_.add(
        format("dpmi 0205 bl=%02X %04X:%08X%s", n, at.selector, at.offset, ok ? "" : " refused"));
    if (ok) vectors_[n] = at;
    return ok;
}

bool DpmiHost::lock(uint32_t linear, uint32_t length) {
    bool ok = !fail_locks && length != 0;
    journal_.add(format("dpmi 0600 %08X+%X%s", linear, length, ok ? "" : " refused"));
    if (ok) locked_.push_back({linear, length});
    return ok;
}

// Start and length must both match a lock exactly, so part of a region cannot be unlocked. One
// entry goes per call, which leaves nested locks in force.
bool DpmiHost::unlock(uint32_t linear, uint32_t length) {
    auto it = std::find(locked_.begin(), locked_.end(), LockedRegion{linear, length});
    bool ok = it != locked_.end();
    journal_.add(format("dpmi 0601 %08X+%X%s", linear, length, ok ? "" : " not locked"));
    if (ok) locked_.erase(it);
    return ok;
}

bool DpmiHost::is_locked(uint32_t linear, uint32_t length) const {
    // Linear addresses wrap at 4 GiB, so a region is measured from its start.
    for (const LockedRegion& r : locked_) {
        // For a region at 0x1000, address 0x0FFF gives 0xFFFFFFFF and fails the length test. The
        // 64-bit sum below keeps a huge length from wrapping into range.
        uint32_t into = linear - r.linear;
        if (into < r.length && uint64_t(into) + length <= r.length) return true;
    }
    return false;
}

std::optional<uint32_t> DpmiHost::segment_base(uint16_t selector) const {
    switch (selector) {
    case selectors::program_code:
    case selectors::program_data: return program_base;
    case selectors::conventional: return 0;
    default: return std::nullopt;
    }
}

std::optional<RealPtr> DpmiHost::allocate_callback(FarPtr routine, RealModeRegs* regs) {
    if (!fail_callbacks && regs && code_.contains(routine)) {
        for (int i = 0; i < callback_count; ++i) {
            Callback& c = callbacks_[size_t(i)];
            if (c.used) continue;
            c = Callback{true, routine, regs};
            // The offset encodes the slot: slot 3 is F100:0030, and dividing by 0x10 gives 3 back.
            RealPtr at{callback_segment, uint16_t(0x10 * i)};
            journal_.add(format("dpmi 0303 %04X:%08X -> %04X:%04X", routine.selector,
                                routine.offset, at.segment, at.offset));
            return at;
        }
    }
    journal_.add(format("dpmi 0303 %04X:%08X refused", routine.selector, routine.offset));
    return std::nullopt;
}

bool DpmiHost::free_callback(RealPtr at) {
    bool ok = false;
    if (at.segment == callback_segment && at.offset % 0x10 == 0 &&
        at.offset / 0x10 < callback_count) {
        Callback& c = callbacks_[at.offset / 0x10];
        ok = c.used;
        c = Callback{};
    }
    journal_.add(
        format("dpmi 0304 %04X:%04X%s", at.segment, at.offset, ok ? "" : " not allocated"));
    return ok;
}

// The registers are copied into the block given at allocation, so that block must outlive the
// callback. What the routine changes stays there; the caller's registers are not written.
bool DpmiHost::call_callback(RealPtr at, const RealModeRegs& regs) {
    if (at.segment != callback_segment || at.offset % 0x10 != 0 ||
        at.offset / 0x10 >= callback_count)
        return false;
    Callback& c = callbacks_[at.offset / 0x10];
    if (!c.used) return false;
    *c.regs = regs;
    return code_.invoke(c.routine, c.regs);
}

int DpmiHost::callbacks_in_use() const {
    return int(std::count_if(callbacks_.begin(), callbacks_.end(),
                             [](const Callback& c) { return c.used; }));
}

} // namespace pc
