// The way a host key takes to the virtual keyboard is a chain of stages,
// each a filter that holds keys back or takes them out and passes the rest
// on to the next, built in one place by each front end (the window's:
// front_ends/window/window_keys.h); the last stage is the machine's keyboard.
#pragma once
#include "pc/devices/keyboard.h"
#include "pc/front_ends/common/host_clock.h"
#include "pc/machine/host_port.h"

namespace pc {

class KeyStage {
  public:
    virtual ~KeyStage() = default;
    // A key went down or up at `now` (host repeats are not passed in).
    virtual void key(Key k, bool down, HostTime now) = 0;
};

// The end of the chain: the virtual keyboard, through the host port. Nothing
// reaches it before the front end is attached to a machine.
class ToKeyboard final : public KeyStage {
  public:
    void attach(HostPort& host) { host_ = &host; }
    void key(Key k, bool down, HostTime) override {
        if (host_) host_->key(k, down);
    }

  private:
    HostPort* host_ = nullptr;
};

} // namespace pc
