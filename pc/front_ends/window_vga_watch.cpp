#include "pc/front_ends/window_vga_watch.h"

#include "pc/diagnostics/vga_watch.h"
#include "pc/front_ends/common/host_clock.h"

namespace pc {

namespace {

using namespace std::chrono_literals;

// Twice a second: live to the eye, while a snapshot (the four planes copied
// and drawn, the panel laid out and drawn anew) costs little that often.
constexpr auto refresh = 500ms;
// Frames further apart than this in host time come one by one (a machine
// paused and stepped, or held): each is shown as it comes.
constexpr auto stepped = 100ms;

class InspectorFeed final : public WindowFrontEnd {
  public:
    explicit InspectorFeed(std::unique_ptr<WindowFrontEnd> window) : window_(std::move(window)) {}

    void attach(HostPort& host) override {
        FrontEnd::attach(host);
        window_->attach(host);
    }
    void graphics_mode_started() override { window_->graphics_mode_started(); }
    void text_mode_set() override { window_->text_mode_set(); }
    bool wants_frame(uint32_t number) const override { return window_->wants_frame(number); }
    void present(const Frame& frame) override {
        window_->present(frame);
        feed();
    }
    void present_same(const Frame& frame) override {
        window_->present_same(frame);
        feed();
    }
    void poll() override { window_->poll(); }
    void retrace_started() override { window_->retrace_started(); }
    void wait_until(std::chrono::steady_clock::time_point until) override {
        window_->wait_until(until);
    }
    void held_at_break(const BreakHit& hit, const VgaSnapshot& moment) override {
        window_->held_at_break(hit, moment);
    }

    void on_chord(std::function<void(WindowChord)> act) override {
        window_->on_chord(std::move(act));
    }
    void set_title_note(const std::string& note) override { window_->set_title_note(note); }
    const Frame* frame_on_show() const override { return window_->frame_on_show(); }
    bool inspector_open() const override { return window_->inspector_open(); }
    void show_inspection(const VgaSnapshot& s) override { window_->show_inspection(s); }
    void show_help(const std::vector<std::string>& lines) override { window_->show_help(lines); }

  private:
    // At a frame's retrace start, where KORVEL_INSPECT takes its snapshot.
    void feed() {
        if (!window_->inspector_open()) {
            inspection_.reset();
            return;
        }
        if (!inspection_) {
            inspection_ = host()->inspect();
            last_ = last_frame_ = {};
        }
        const HostTime now = host_now();
        const bool one_by_one = last_frame_ != HostTime{} && now - last_frame_ > stepped;
        last_frame_ = now;
        if (!one_by_one && last_ != HostTime{} && now - last_ < refresh) return;
        last_ = now;
        window_->show_inspection(inspection_->snapshot());
    }

    std::unique_ptr<WindowFrontEnd> window_;
    std::unique_ptr<VgaWatch> inspection_;
    HostTime last_{};       // the latest snapshot shown
    HostTime last_frame_{}; // the latest frame presented
};

} // namespace

std::unique_ptr<WindowFrontEnd> with_inspector(std::unique_ptr<WindowFrontEnd> window) {
    return std::make_unique<InspectorFeed>(std::move(window));
}

} // namespace pc
