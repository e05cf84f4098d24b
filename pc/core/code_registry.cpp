#include "pc/core/code_registry.h"

namespace pc {

namespace {
// The program image's reference point. Code and data of one executable lie
// within a few megabytes of it, so their 32-bit distances from it are
// distinct and stable for the life of the process.
const char image_anchor = 0;

uint32_t distance(uintptr_t p) {
    return uint32_t(p - reinterpret_cast<uintptr_t>(&image_anchor));
}
} // namespace

uint32_t image_offset(const void* p) {
    return distance(reinterpret_cast<uintptr_t>(p));
}
uint32_t image_offset(InterruptRoutine r) {
    return distance(reinterpret_cast<uintptr_t>(r));
}
uint32_t image_offset(CallbackRoutine r) {
    return distance(reinterpret_cast<uintptr_t>(r));
}

FarPtr CodeRegistry::insert(uint16_t selector, uint32_t offset, Routine r) {
    routines_[{selector, offset}] = r;
    return FarPtr{offset, selector};
}

FarPtr CodeRegistry::add(uint16_t selector, InterruptRoutine r) {
    return insert(selector, image_offset(r), r);
}

FarPtr CodeRegistry::add(uint16_t selector, CallbackRoutine r) {
    return insert(selector, image_offset(r), r);
}

bool CodeRegistry::contains(FarPtr at) const {
    return routines_.count({at.selector, at.offset}) != 0;
}

bool CodeRegistry::invoke(FarPtr at) const {
    auto it = routines_.find({at.selector, at.offset});
    if (it == routines_.end()) return false;
    auto* r = std::get_if<InterruptRoutine>(&it->second);
    if (!r) return false;
    (*r)();
    return true;
}

bool CodeRegistry::invoke(FarPtr at, RealModeRegs* regs) const {
    auto it = routines_.find({at.selector, at.offset});
    if (it == routines_.end()) return false;
    auto* r = std::get_if<CallbackRoutine>(&it->second);
    if (!r) return false;
    (*r)(regs);
    return true;
}

} // namespace pc
