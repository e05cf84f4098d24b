// A test's look at the machine at every counted retrace start (a frame's
// start), for as long as the watch lives: the program's state and the
// machine's as they are when the frame begins. It watches as the inspector
// does, beside it: the observers already attached (KORVEL_INSPECT's, a
// break's) are told of everything still.
#pragma once
#include <functional>
#include <utility>

#include "pc/diagnostics/port_observer.h"
#include "pc/machine/machine.h"

namespace test {

class FrameWatch final : public pc::PortObserver {
  public:
    FrameWatch(pc::Machine& machine, std::function<void(const pc::Machine&)> at_frame)
        : machine_(machine), at_frame_(std::move(at_frame)) {
        machine_.add_port_observer(*this);
    }
    ~FrameWatch() override { machine_.remove_port_observer(*this); }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    void port_written(const pc::PortWrite&) override {}
    void frame_started(uint32_t) override { at_frame_(machine_); }

  private:
    pc::Machine& machine_;
    std::function<void(const pc::Machine&)> at_frame_;
};

} // namespace test
