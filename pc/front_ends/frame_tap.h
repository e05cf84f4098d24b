// A front end in front of another that takes some of the frames shown (to
// write them as files) and passes everything on, so that each tap says only
// what it adds and none forgets a call the shown front end needs.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "pc/machine/front_end.h"

namespace pc {

class FrameTap : public FrontEnd {
  public:
    explicit FrameTap(std::unique_ptr<FrontEnd> shown) : shown_(std::move(shown)) {}

    void attach(HostPort& host) override {
        FrontEnd::attach(host);
        shown_->attach(host);
    }
    void graphics_mode_started() override { shown_->graphics_mode_started(); }
    void text_mode_set() override { shown_->text_mode_set(); }
    bool wants_frame(uint32_t number) const override {
        return takes(number) || shown_->wants_frame(number);
    }
    void present(const Frame& frame) override {
        if (takes(frame.number)) take(frame);
        if (shown_->wants_frame(frame.number)) shown_->present(frame);
    }
    // A frame like the one before: taken all the same (a recording lengthens
    // its frame, a capture writes every frame chosen), left standing on show.
    void present_same(const Frame& frame) override {
        if (takes(frame.number)) take(frame);
        if (shown_->wants_frame(frame.number)) shown_->present_same(frame);
    }
    void poll() override { shown_->poll(); }
    void retrace_started() override { shown_->retrace_started(); }
    void wait_until(std::chrono::steady_clock::time_point until) override {
        shown_->wait_until(until);
    }
    void held_at_break(const BreakHit& hit, const VgaSnapshot& moment) override {
        shown_->held_at_break(hit, moment);
    }

  protected:
    // Whether the tap takes the frame of retrace `number`, and taking it.
    virtual bool takes(uint32_t number) const = 0;
    virtual void take(const Frame& frame) = 0;

  private:
    std::unique_ptr<FrontEnd> shown_;
};

} // namespace pc
