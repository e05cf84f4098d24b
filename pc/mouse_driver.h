// The resident mouse driver behind interrupt 0x33.
#pragma once
#include <cstdint>

#include "pc/registers.h"

namespace pc {

class Machine;

class MouseDriver {
public:
    explicit MouseDriver(bool installed) : installed_(installed) {}

    void interrupt(Machine& m, RealModeRegs& r);

    bool installed() const { return installed_; }
    RealPtr handler() const { return handler_; }
    uint16_t handler_mask() const { return mask_; }
    // The audit's question: does the driver hold the handler it had at start?
    bool handler_restored() const { return handler_ == RealPtr{} && mask_ == 0; }

private:
    bool installed_;
    RealPtr handler_{};
    uint16_t mask_ = 0;
};

} // namespace pc
