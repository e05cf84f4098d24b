#include "pc/machine/timebase.h"

#include <thread>

#include "pc/devices/vga/crtc_decode.h"
#include "pc/devices/vga/vga.h"
#include "pc/machine/front_end.h"
#include "pc/machine/machine.h"
#include "platform/vga.h"

namespace pc {

Timebase::Timebase(bool real_time, Vga& vga, Machine& machine, FrontEnd* front_end)
    : clock_(real_time), vga_(vga), machine_(machine), front_end_(front_end) {}

uint8_t Timebase::in8(uint16_t port) {
    vga_.in8(port); // the VGA's attribute flip-flop goes to the index
    return read_input_status();
}

void Timebase::out8(uint16_t port, uint8_t v) {
    vga_.out8(port, v);
}

void Timebase::refresh_timing() {
    if (vga_.timing_generation() == timing_generation_) return;
    timing_generation_ = vga_.timing_generation();
    beam_.set_timing(CrtcTiming::from(vga_), clock_.now());
    status_until_ = status_from_; // the answer is looked at anew
}

void Timebase::look_at_beam() {
    const Picoseconds now = clock_.now();
    const Beam::Signals s = beam_.signals_at(now);
    status_ = uint8_t((s.retrace ? vga::input_status::vertical_retrace : 0) |
                      (s.display_enabled ? 0 : vga::input_status::display_disabled));
    status_from_ = now;
    status_until_ = s.next_change;
    status_until_retrace_edge_ = s.retrace_changes;
}

uint8_t Timebase::read_input_status() {
    refresh_timing();
    // The answer stands until the beam's next change: most polls only look
    // it up.
    const Picoseconds now = clock_.now();
    if (now < status_from_ || now >= status_until_) look_at_beam();
    // A poll that would only repeat its previous answer is a program waiting:
    // the clock moves to the moment the answer changes, whichever bit the
    // program waits on.
    if (last_status_ && *last_status_ == status_ && status_until_ != Beam::never_changes) {
        if (status_until_retrace_edge_) {
            step_to(status_until_);
        } else {
            // Display enable changes twice a scan line, a few microseconds
            // apart: in real time the host is met at the retrace's edges
            // only, or a program waiting for the retrace would wake the host
            // a thousand times a frame.
            clock_.advance_unpaced(status_until_);
        }
        look_at_beam();
    }
    last_status_ = status_;
    return status_;
}

void Timebase::wait_until(std::chrono::steady_clock::time_point until) {
    if (front_end_)
        front_end_->wait_until(until);
    else
        std::this_thread::sleep_until(until);
}

void Timebase::step_to(Picoseconds edge) {
    if (auto until = clock_.host_wait_before(edge)) wait_until(*until);
    clock_.advance_unpaced(edge);
    if (beam_.retrace_starts_at(edge)) machine_.on_retrace_start();
}

void Timebase::run_until(Picoseconds t) {
    refresh_timing();
    for (;;) {
        Picoseconds edge = beam_.next_edge_after(clock_.now());
        if (edge > t) break;
        step_to(edge);
    }
    if (auto until = clock_.host_wait_before(t)) wait_until(*until);
    clock_.advance_unpaced(t);
}

void Timebase::mode_set(bool graphics) {
    last_status_.reset();
    refresh_timing();
    if (graphics) frames_counted_ = true;
}

void Timebase::latch_start_address() {
    displayed_start_ = decode_crtc(vga_).start_address;
}

bool Timebase::count_frame() {
    if (!frames_counted_) return false;
    ++frame_number_;
    return true;
}

} // namespace pc
