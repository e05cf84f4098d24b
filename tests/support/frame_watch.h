// A test's look at the machine at every counted retrace start (a frame's
// start), for as long as the watch lives: the program's state and the
// machine's as they are when the frame begins. It watches as the inspector
// does, beside it: an observer already attached (KORVEL_INSPECT's) is told
// of everything still, and is attached again when the watch goes.
#pragma once
#include <functional>
#include <utility>

#include "pc/diagnostics/port_observer.h"
#include "pc/machine/machine.h"

namespace test {

class FrameWatch final : public pc::PortObserver {
  public:
    FrameWatch(pc::Machine& machine, std::function<void(const pc::Machine&)> at_frame)
        : machine_(machine), at_frame_(std::move(at_frame)), next_(machine.port_observer()) {
        machine_.set_port_observer(this);
    }
    ~FrameWatch() override {
        if (machine_.port_observer() == this) machine_.set_port_observer(next_);
    }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    void port_written(const pc::PortWrite& write) override {
        if (next_) next_->port_written(write);
    }
    void frame_started(uint32_t number) override {
        if (next_) next_->frame_started(number);
        at_frame_(machine_);
    }

  private:
    pc::Machine& machine_;
    std::function<void(const pc::Machine&)> at_frame_;
    pc::PortObserver* next_;
};

} // namespace test
