#include "pc/machine/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <utility>

#include "pc/core/exit_sequence.h"
#include "pc/core/stop.h"
#include "pc/devices/vga/scanout.h"
#include "pc/firmware/bios_keyboard.h"
#include "pc/firmware/dos.h"
#include "pc/firmware/system_bios.h"
#include "pc/firmware/video_bios.h"

namespace pc {

namespace {

std::tm host_local_time() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

uint32_t time_of_day(const std::tm& local) {
    return uint32_t(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100);
}

// The audit, as the last step of the exit sequence: after the writers have
// finished, so that its lines come after theirs and a recording is whole
// whatever it finds.
Machine* audited = nullptr;

int audit_at_exit() {
    if (!audited || !audited->audit_at_exit) return 0;
    std::vector<std::string> problems = audited->audit();
    for (const std::string& p : problems) std::fprintf(stderr, "korvel machine: %s\n", p.c_str());
    // A careless exit must never read as a clean one.
    return problems.empty() ? 0 : audit_status;
}

void register_audit(Machine& m) {
    audited = &m;
    set_exit_check(audit_at_exit);
}

} // namespace

Machine& Machine::create(Settings settings, Display display) {
    if (instance_) return *instance_;
    if (settings.time == TimeKind::automatic)
        settings.time = display.real_time ? TimeKind::real : TimeKind::virtual_time;
    // Lives until the process ends; the audit needs it.
    instance_ = new Machine(std::move(settings), std::move(display));
    if (!instance_->memory_) std::abort(); // no megabyte for the machine
    register_audit(*instance_);
    return *instance_;
}

Machine::Machine(Settings settings, Display display)
    : settings_(std::move(settings)), clock_(settings_.time == TimeKind::real),
      heap_(settings_.memory_bytes, journal_), mouse_(settings_.mouse),
      front_end_(std::move(display.front_end)),
      polls_front_end_(front_end_ && display.takes_host_events) {
    if (front_end_) front_end_->attach(host_port_);
    start_time_of_day_ =
        settings_.clock_hundredths
            ? *settings_.clock_hundredths
            : time_of_day(read_host_local_time ? read_host_local_time() : host_local_time());
    if (settings_.record_input) {
        recorder_ = std::make_unique<InputRecorder>(*settings_.record_input, start_time_of_day_);
        keyboard_.hold_bytes();
    }
    // Vector 9 starts with the BIOS keyboard handler; the others with host
    // handlers that reflect to real mode (and are never reached here).
    for (int n = 0; n < 256; ++n)
        dpmi_.set_initial_vector(uint8_t(n),
                                 FarPtr{0x1000u + 0x10u * uint32_t(n), selectors::host_code});
    dpmi_.set_initial_vector(9, code_.add(selectors::host_code, bios_keyboard_handler));
    if (settings_.trace_file) {
        std::string problem;
        if (!trace_.write_to(*settings_.trace_file, problem))
            stop_with_setting_error(quoted_setting("KORVEL_TRACE", *settings_.trace_file) +
                                    " cannot be written: " + problem);
        tracing_ = watched_ = true;
    }
    if (!settings_.breaks.empty()) {
        breaks_ = settings_.breaks;
        break_view_ = std::make_unique<Inspection>(*this);
        update_watched();
    }
    bios_keyboard_reset(*this);
    // DOS left the screen in 80 x 25 colour text.
    set_video_mode(*this, 0x03);
    refresh_timing();
    // In real time the program's waits are the front end's: a window keeps
    // taking its events while the program waits for the retrace.
    if (front_end_)
        clock_.set_host_wait(
            [this](std::chrono::steady_clock::time_point until) { front_end_->wait_until(until); });
}

void Machine::deliver_interrupts() {
    if (interrupt_depth_ > 0) return;
    // IRQ 1: one byte per acknowledged interrupt, through protected-mode vector 9.
    if (controller_.has_pending() && pic_.can_raise(1)) {
        controller_.load_next();
        pic_.raise(1);
        ++interrupt_depth_;
        code_.invoke(dpmi_.vector(9));
        --interrupt_depth_;
    }
    // The mouse's interrupt comes through the cascade (IRQ 2 on this
    // controller), so it waits while a keyboard interrupt is in service; the
    // driver then calls the program's handler, one event per bus access.
    if (mouse_.has_event() && pic_.can_raise(2)) {
        if (auto call = mouse_.take_event_call()) {
            journal_.add(format("mouse event ax=%04X bx=%04X cx=%04X dx=%04X -> %04X:%04X",
                                call->regs.ax(), call->regs.bx(), call->regs.cx(), call->regs.dx(),
                                call->handler.segment, call->handler.offset));
            far_call(call->handler, call->regs);
        }
    }
}

bool Machine::invoke(FarPtr at) {
    return code_.invoke(at);
}

namespace {

// Splits `count` bytes from `linear` into runs that lie wholly in the VGA
// window or wholly outside it, wrapping at one megabyte, and hands each run
// to `window(offset_in_window, done, run)` or `memory(linear, done, run)`.
template <typename Window, typename Memory>
void for_each_run(uint32_t linear, uint64_t count, Window window, Memory memory) {
    constexpr uint32_t window_end = Machine::vga_window + 0x10000;
    uint64_t done = 0;
    while (done < count) {
        uint32_t at = uint32_t((linear + done) & (Machine::memory_size - 1));
        uint32_t end = at < Machine::vga_window ? Machine::vga_window
                       : at < window_end        ? window_end
                                                : Machine::memory_size;
        uint32_t run = uint32_t(std::min<uint64_t>(count - done, end - at));
        if (at >= Machine::vga_window && at < window_end)
            window(at - Machine::vga_window, done, run);
        else
            memory(at, done, run);
        done += run;
    }
}

} // namespace

void Machine::fill8_split(uint32_t linear, uint8_t v, uint64_t count) {
    for_each_run(
        linear, count, [&](uint32_t offset, uint64_t, uint32_t run) { vga_.fill(offset, v, run); },
        [&](uint32_t at, uint64_t, uint32_t run) { std::memset(memory_.get() + at, v, run); });
}

void Machine::store_strided_rows_split(uint32_t linear, uint32_t pitch, const uint8_t* src,
                                       size_t step, size_t src_pitch, uint32_t count, uint32_t rows,
                                       bool skip_zero) {
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = src + size_t(r) * src_pitch;
        for_each_run(
            linear + r * pitch, count,
            [&](uint32_t offset, uint64_t done, uint32_t run) {
                vga_.store_strided(offset, 0, row + done * step, step, 0, run, 1, skip_zero);
            },
            [&](uint32_t at, uint64_t done, uint32_t run) {
                for (uint32_t i = 0; i < run; ++i) {
                    uint8_t b = row[(done + i) * step];
                    if (!skip_zero || b) memory_[at + i] = b;
                }
            });
    }
}

uint8_t Machine::in8(uint16_t port) {
    on_bus_access();
    if (!tracing_) [[likely]]
        return read_port(port);
    const Vga::Selection before = vga_.selection();
    const uint8_t v = read_port(port);
    trace_.add({PortAccess::Kind::in, 8, port, v, frame_number_, beam_line(), clock_.now(),
                describe_access(PortAccess::Kind::in, 8, port, v, before)});
    return v;
}

void Machine::trace_output(uint8_t width, uint16_t port, uint16_t v) {
    trace_.add({PortAccess::Kind::out, width, port, v, frame_number_, beam_line(), clock_.now(),
                describe_access(PortAccess::Kind::out, width, port, v, vga_.selection())});
}

void Machine::trace_call(std::string what) {
    trace_.add({PortAccess::Kind::call, 0, 0, 0, frame_number_, beam_line(), clock_.now(),
                std::move(what)});
}

uint8_t Machine::read_port(uint16_t port) {
    // Input status 1 needs the clock, so the board answers it for the VGA.
    if (port == vga::port::input_status_1) return read_input_status();
    if (owns<Vga>(port)) return vga_.in8(port);
    if (owns<Pic>(port)) return pic_.in8(port);
    if (owns<KeyboardController>(port)) return controller_.in8(port);
    return 0xFF; // nothing drives the bus
}

void Machine::out8_devices(uint16_t port, uint8_t v) {
    if (owns<Pic>(port))
        pic_.out8(port, v);
    else if (owns<KeyboardController>(port))
        controller_.out8(port, v);
}

void Machine::watched_output(uint8_t width, uint16_t port, uint16_t v) {
    if (tracing_) trace_output(width, port, v);
    Vga::Selection before = vga_.selection();
    if (!port_observers_.empty()) observe_port_write(port, uint8_t(v));
    write_port(port, uint8_t(v));
    if (!breaks_.empty()) check_breaks(port, uint8_t(v), before);
    if (width == 8) return;
    before = vga_.selection();
    if (!port_observers_.empty()) observe_port_write(uint16_t(port + 1), uint8_t(v >> 8));
    write_port(uint16_t(port + 1), uint8_t(v >> 8));
    if (!breaks_.empty()) check_breaks(uint16_t(port + 1), uint8_t(v >> 8), before);
}

void Machine::add_port_observer(PortObserver& observer) {
    port_observers_.push_back(&observer);
    update_watched();
}

void Machine::remove_port_observer(PortObserver& observer) {
    std::erase(port_observers_, &observer);
    update_watched();
}

void Machine::observe_port_write(uint16_t port, uint8_t v) {
    PortWrite w;
    w.time = clock_.now();
    w.port = port;
    w.value = v;
    if (owns<Vga>(port)) w.register_index = int16_t(vga_.register_written(port, v));
    for (PortObserver* o : port_observers_) o->port_written(w);
}

void Machine::real_mode_interrupt(uint8_t n, RealModeRegs& r) {
    on_bus_access();
    if (tracing_) [[unlikely]]
        trace_call(format("int %02X ax=%04X", n, r.ax()));
    switch (n) {
    case 0x10:
        journal_.add(format("int 10 ax=%04X", r.ax()));
        video_bios(*this, r);
        break;
    case 0x11:
        equipment_list(*this, r);
        journal_.add(format("int 11 -> ax=%04X", r.ax()));
        break;
    case 0x21:
        journal_.add(format("int 21 ax=%04X", r.ax()));
        dos_interrupt(*this, r);
        break;
    case 0x33: mouse_.interrupt(*this, r); break;
    default: journal_.add(format("int %02X ax=%04X (no handler)", n, r.ax())); break;
    }
}

void Machine::far_call(RealPtr at, const RealModeRegs& r) {
    ++interrupt_depth_;
    dpmi_.call_callback(at, r);
    --interrupt_depth_;
}

void Machine::refresh_timing() {
    if (vga_.timing_generation() == timing_generation_) return;
    timing_generation_ = vga_.timing_generation();
    beam_.set_timing(CrtcTiming::from(vga_), clock_.now());
    status_until_ = status_from_; // the answer is looked at anew
}

const Beam& Machine::beam() {
    refresh_timing();
    return beam_;
}

void Machine::look_at_beam() {
    const Picoseconds now = clock_.now();
    const Beam::Signals s = beam_.signals_at(now);
    status_ = uint8_t((s.retrace ? vga::input_status::vertical_retrace : 0) |
                      (s.display_enabled ? 0 : vga::input_status::display_disabled));
    status_from_ = now;
    status_until_ = s.next_change;
    status_until_retrace_edge_ = s.retrace_changes;
}

uint8_t Machine::read_input_status() {
    vga_.reset_attribute_flip_flop();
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
            // only, as before, or a program waiting for the retrace would
            // wake the host a thousand times a frame.
            clock_.advance_unpaced(status_until_);
        }
        look_at_beam();
    }
    last_status_ = status_;
    return status_;
}

void Machine::step_to(Picoseconds edge) {
    clock_.advance_to(edge);
    if (beam_.retrace_starts_at(edge)) on_retrace_start();
}

void Machine::run_until(Picoseconds t) {
    refresh_timing();
    for (;;) {
        Picoseconds edge = beam_.next_edge_after(clock_.now());
        if (edge > t) break;
        step_to(edge);
    }
    clock_.advance_to(t);
}

void Machine::video_mode_set(uint8_t mode) {
    video_mode_ = mode;
    last_status_.reset();
    refresh_timing();
    if (is_text_mode(mode)) {
        if (front_end_) front_end_->text_mode_set();
    } else {
        frames_counted_ = true;
        if (front_end_) front_end_->graphics_mode_started();
    }
}

void Machine::on_retrace_start() {
    // The start address is latched here; a change made during the frame
    // takes effect now.
    displayed_start_ = decode_crtc(vga_).start_address;
    if (front_end_) front_end_->retrace_started();
    if (!frames_counted_) return;
    ++frame_number_;
    for (PortObserver* o : port_observers_) o->frame_started(frame_number_);
    if (front_end_ && !is_text_mode(video_mode_) && front_end_->wants_frame(frame_number_)) {
        frame_.number = frame_number_;
        if (frame_composed_ && !vga_.picture_written() &&
            frame_.start_address == displayed_start_) {
            front_end_->present_same(frame_);
        } else {
            compose_frame(vga_, displayed_start_, frame_);
            vga_.picture_composed();
            frame_composed_ = true;
            front_end_->present(frame_);
        }
    }
    if (tracing_) [[unlikely]]
        trace_.flush();
    if (frame_observer) frame_observer(*this);
    take_frame_input(frame_number_);
}

// A recording is exact only if a motion it writes is a whole number of
// mickeys and reads back as the same number.
static_assert(MouseDriver::mickeys_per_pixel == ScriptedEvent::eighths_per_pixel);

void Machine::host_mouse_motion(int32_t dx, int32_t dy) {
    if (!recorder_) {
        mouse_.move(dx, dy);
        return;
    }
    ScriptedEvent e;
    e.kind = ScriptedEvent::Kind::mouse;
    e.dx_eighths = dx;
    e.dy_eighths = dy;
    held_mouse_.push_back(e); // with the buttons as they are when it is given
}

void Machine::host_mouse_buttons(uint8_t buttons) {
    if (!recorder_) {
        mouse_.set_buttons(buttons);
        return;
    }
    ScriptedEvent e;
    e.kind = ScriptedEvent::Kind::mouse;
    e.buttons = buttons;
    held_mouse_.push_back(e);
}

void Machine::give_key(uint32_t frame, uint8_t byte) {
    controller_.feed(byte);
    if (!recorder_) return;
    ScriptedEvent e;
    e.frame = frame;
    e.scan_code = byte;
    if (std::string problem = recorder_->record(e); !problem.empty())
        stop_run(problem, lost_output_status);
}

void Machine::give_mouse(uint32_t frame, const ScriptedEvent& report) {
    uint8_t buttons = report.buttons.value_or(mouse_.buttons());
    mouse_.report(report.dx_eighths, report.dy_eighths, buttons);
    if (!recorder_) return;
    ScriptedEvent e = report;
    e.frame = frame;
    e.buttons = buttons;
    if (std::string problem = recorder_->record(e); !problem.empty())
        stop_run(problem, lost_output_status);
}

// The one point of a frame where input is given: scripted events, and while
// the input is recorded, everything the host sent since the previous frame
// start. Host input given mid-frame could not be put back at the same bus
// access in a replay; given here, a replay of the recording gives each byte
// and report at the same point of the same frame as the live run did.
void Machine::take_frame_input(uint32_t frame) {
    const auto& events = settings_.input;
    while (next_script_event_ < events.size() && events[next_script_event_].frame <= frame) {
        const ScriptedEvent& e = events[next_script_event_++];
        if (e.kind == ScriptedEvent::Kind::key)
            give_key(frame, e.scan_code);
        else
            give_mouse(frame, e);
    }
    if (recorder_) {
        for (uint8_t byte : keyboard_.take_held()) give_key(frame, byte);
        for (const ScriptedEvent& report : std::exchange(held_mouse_, {}))
            give_mouse(frame, report);
    }
    if (!settings_.esc_at_frame) return;
    const uint32_t esc_at = *settings_.esc_at_frame;
    if (frame == esc_at) give_key(frame, 0x01);
    if (frame > esc_at && frame - esc_at >= frames_grace)
        stop_run(format("KORVEL_FRAMES=%u: the program did not leave within %u frames of the Esc; "
                        "the run ends here",
                        esc_at, frames_grace),
                 frames_overrun_status);
}

// Each line says what was left and then what the program should have done
// before it exited, as any DOS program must; the machine is there to run
// programs on korvel, whose way out does all of it, so the line also names
// that (in words only: nothing here depends on the library).
std::vector<std::string> Machine::audit() const {
    const char* const way_out = "(korvel: call shutdown() before leaving)";
    std::vector<std::string> problems;
    FarPtr v9 = dpmi_.vector(9), owner = dpmi_.initial_vector(9);
    if (!(v9 == owner))
        problems.push_back(format("vector 9 is %04X:%08X, not its previous owner %04X:%08X: the "
                                  "keyboard routine is still installed; give vector 9 back %s",
                                  v9.selector, v9.offset, owner.selector, owner.offset, way_out));
    if (!mouse_.handler_restored())
        problems.push_back(format("the mouse driver still calls %04X:%04X (mask %04X): the event "
                                  "handler is still installed; give the driver its previous "
                                  "handler back (int 33h, function 0Ch or 14h) %s",
                                  mouse_.handler().segment, mouse_.handler().offset,
                                  mouse_.handler_mask(), way_out));
    if (int n = dpmi_.callbacks_in_use())
        problems.push_back(
            format("%d real-mode callback%s not freed: free %s (DPMI function 0304h) %s", n,
                   n == 1 ? "" : "s", n == 1 ? "it" : "them", way_out));
    if (!is_text_mode(video_mode_))
        problems.push_back(format("the screen was left in video mode %02X, not text mode: set "
                                  "text mode 3 (int 10h, AX=0003h) %s",
                                  video_mode_, way_out));
    return problems;
}

} // namespace pc
