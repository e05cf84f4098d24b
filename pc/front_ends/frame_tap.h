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

    void graphics_mode_started(Machine& m) override { shown_->graphics_mode_started(m); }
    void text_mode_set(Machine& m) override { shown_->text_mode_set(m); }
    bool wants_frame(uint32_t number) const override {
        return takes(number) || shown_->wants_frame(number);
    }
    void present(Machine& m, const Frame& frame) override {
        if (takes(frame.number)) take(m, frame);
        if (shown_->wants_frame(frame.number)) shown_->present(m, frame);
    }
    // A frame like the one before: taken all the same (a recording lengthens
    // its frame, a capture writes every frame chosen), left standing on show.
    void present_same(Machine& m, const Frame& frame) override {
        if (takes(frame.number)) take(m, frame);
        if (shown_->wants_frame(frame.number)) shown_->present_same(m, frame);
    }
    void poll(Machine& m) override { shown_->poll(m); }
    void retrace_started(Machine& m) override { shown_->retrace_started(m); }
    void wait_until(Machine& m, std::chrono::steady_clock::time_point until) override {
        shown_->wait_until(m, until);
    }

  protected:
    // Whether the tap takes the frame of retrace `number`, and taking it.
    virtual bool takes(uint32_t number) const = 0;
    virtual void take(Machine& m, const Frame& frame) = 0;

  private:
    std::unique_ptr<FrontEnd> shown_;
};

} // namespace pc
