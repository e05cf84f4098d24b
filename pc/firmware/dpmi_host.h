// The DPMI host: protected-mode interrupt vectors, locking of linear regions,
// real-mode callbacks and the selectors a client asks for.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "pc/core/code_registry.h"
#include "pc/core/journal.h"
#include "platform/dpmi.h"

namespace pc {

struct LockedRegion {
    uint32_t linear = 0, length = 0;
    friend bool operator==(const LockedRegion&, const LockedRegion&) = default;
};

class DpmiHost {
  public:
    static constexpr int callback_count = 16;
    // Real-mode segment in which the host's callback entry points lie.
    static constexpr uint16_t callback_segment = 0xF100;

    DpmiHost(Journal& journal, CodeRegistry& code) : journal_(journal), code_(code) {}

    // 0x0204 / 0x0205
    FarPtr get_vector(uint8_t n);
    bool set_vector(uint8_t n, FarPtr at);
    // 0x0600 / 0x0601. Locks nest, as on a real host; a region is unlocked
    // when every lock of it has been undone.
    bool lock(uint32_t linear, uint32_t length);
    bool unlock(uint32_t linear, uint32_t length);
    // 0x0006
    std::optional<uint32_t> segment_base(uint16_t selector) const;
    // 0x0303 / 0x0304: a far-return callback that calls `routine` with `regs`
    // filled from the caller's registers.
    std::optional<RealPtr> allocate_callback(FarPtr routine, RealModeRegs* regs);
    bool free_callback(RealPtr at);
    // A far call into real mode at `at` with `regs`. Reaches the protected-mode
    // routine behind a callback; false when no callback is there.
    bool call_callback(RealPtr at, const RealModeRegs& regs);

    // What the host was found holding at start, for the audit at exit.
    void remember_initial_vectors() { initial_vectors_ = vectors_; }
    FarPtr initial_vector(uint8_t n) const { return initial_vectors_[n]; }
    void set_initial_vector(uint8_t n, FarPtr at) { vectors_[n] = initial_vectors_[n] = at; }

    // Test interface.
    bool fail_locks = false;
    bool fail_callbacks = false;
    bool fail_set_vector = false;
    const std::vector<LockedRegion>& locked() const { return locked_; }
    bool is_locked(uint32_t linear, uint32_t length) const;
    int callbacks_in_use() const;
    FarPtr vector(uint8_t n) const { return vectors_[n]; }

  private:
    struct Callback {
        bool used = false;
        FarPtr routine;
        RealModeRegs* regs = nullptr;
    };

    Journal& journal_;
    CodeRegistry& code_;
    std::array<FarPtr, 256> vectors_{};
    std::array<FarPtr, 256> initial_vectors_{};
    std::vector<LockedRegion> locked_;
    std::array<Callback, callback_count> callbacks_{};
};

} // namespace pc
