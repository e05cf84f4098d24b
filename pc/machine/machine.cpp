/*
 * Builds the machine and carries out what the program asks of it: port accesses that are traced or
 * watched, real-mode interrupts, DPMI calls, and the work of each retrace. Input enters the
 * controller or the mouse driver at a retrace start or from a poll; attend, called at a bus
 * access, then turns it into handler calls on the program's own thread. The handlers touch ports
 * themselves, so interrupt_depth_ keeps one delivery from starting inside another. The tracing
 * wrappers share trace_ and read the frame, beam line and clock from timebase_.
 */
#include "pc/machine/machine.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include "pc/core/exit_sequence.h"
#include "pc/core/stop.h"
#include "pc/diagnostics/service_call_text.h"
#include "pc/firmware/bios_keyboard.h"
#include "pc/firmware/dos.h"
#include "pc/firmware/system_bios.h"
#include "pc/firmware/video_bios.h"
#include "platform/bios_services.h"

namespace pc {

namespace {

std::tm read_host_local_time() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Hundredths since midnight, in whole seconds: 01:02:03 gives ((1 * 60 + 2) * 60 + 3) * 100 =
// 372300.
uint32_t time_of_day(const std::tm& local) {
    return uint32_t(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 100);
}

// The time choice a machine makes of an automatic one: real time with a
// display that shows it as it happens, else virtual time.
Settings settle_time(Settings settings, const Display& display) {
    // A time kind the settings name outright stands, whatever the display; after this no automatic
    // choice is left, so the constructor need only compare with TimeKind::real.
    if (settings.time == TimeKind::automatic)
        settings.time = display.real_time ? TimeKind::real : TimeKind::virtual_time;
    return settings;
}

} // namespace

// Members are built in the order the class declares them, not the order of this list: the settled
// settings_ and front_end_ must come before timebase_, and journal_ before heap_, which take them.
// The ClientPort base is built before them all, so the references it gets here are to devices not
// yet constructed.
Machine::Machine(Settings settings, Display display, std::function<std::tm()> host_local_time)
    : ClientPort(keyboard_, controller_, mouse_),
      settings_(settle_time(std::move(settings), display)),
      front_end_(std::move(display.front_end)), heap_(settings_.memory_bytes, journal_),
      timebase_(settings_.time == TimeKind::real, board_.vga(), *this, front_end_.get()),
      mouse_(settings_.mouse),
      start_time_of_day_(
          settings_.clock_hundredths
              ? *settings_.clock_hundredths
              : time_of_day(host_local_time ? host_local_time() : read_host_local_time())) {
    if (!board_.has_memory()) std::abort(); // no megabyte for the machine
    // takes_host_events is true by default, even in a Display with no front end, so the pointer is
    // tested too; attend relies on this flag and calls poll without a null test.
    polls_front_end_ = front_end_ && display.takes_host_events;
    // Attached before the mode set at the end of this constructor, which can already reach the
    // front end through video_mode_set.
    if (front_end_) front_end_->attach(host_port_);
    // The devices the board routes to besides the VGA; the timebase answers
    // input status 1, over the VGA's port.
    board_.plug(pic_);
    board_.plug(controller_);
    board_.plug(timebase_, vga::port::input_status_1, 1);
    // Vector 9 starts with the BIOS keyboard handler; the others with host
    // handlers that reflect to real mode (and are never reached here).
    for (int n = 0; n < 256; ++n)
        dpmi_.set_initial_vector(uint8_t(n),
                                 FarPtr{0x1000u + 0x10u * uint32_t(n), selectors::host_code});
    // This has to follow the loop, as it replaces the address the loop gave vector 9, 1000h + 10h
    // * 9 = 1090h.
    dpmi_.set_initial_vector(pic::keyboard_vector,
                             code_.add(selectors::host_code, bios_keyboard_handler));
    if (settings_.trace_file) {
        std::string problem;
        PortTrace::FileOptions options;
        options.frames = settings_.trace_frames;
        options.filter = settings_.trace_filter;
        if (settings_.trace_lines) options.line_limit = size_t(*settings_.trace_lines);
        if (!trace_.write_to(*settings_.trace_file, problem, std::move(options)))
            stop_with_setting_error(quoted_setting("KORVEL_TRACE", *settings_.trace_file) +
                                    " cannot be written: " + problem);
        // The two flags go together: update_watched also derives watched_ from tracing_.
        tracing_ = watched_ = true;
    }
    if (!settings_.breaks.empty()) {
        breaks_ = settings_.breaks;
        break_view_ = std::make_unique<VgaWatch>(*this);
        // Only after breaks_ is filled, since update_watched looks at whether it is empty.
        update_watched();
    }
    bios_keyboard_reset(*this);
    // DOS left the screen in 80 x 25 colour text.
    set_video_mode(*this, bios_mode::text_80x25);
}

// Delivers at most one key byte and one mouse event per call. A handler's own port accesses lead
// back here through attend, and the depth test then returns at once.
void Machine::deliver_interrupts() {
    if (interrupt_depth_ > 0) return;
    // IRQ 1: one byte per acknowledged interrupt, through protected-mode vector 9.
    if (controller_.has_pending() && pic_.can_raise(pic::keyboard_irq)) {
        // The byte is loaded before the interrupt is raised, so the handler finds it when it reads
        // the controller.
        controller_.load_next();
        pic_.raise(pic::keyboard_irq);
        ++interrupt_depth_;
        // The vector is looked up at each delivery, so a handler installed since the last byte
        // gets this one.
        code_.invoke(dpmi_.vector(pic::keyboard_vector));
        --interrupt_depth_;
    }
    // The mouse's interrupt comes through the cascade (IRQ 2 on this
    // controller), so it waits while a keyboard interrupt is in service; the
    // driver then calls the program's handler, one event per bus access.
    if (mouse_.has_event() && pic_.can_raise(pic::cascade_irq)) {
        if (auto call = mouse_.take_event_call()) {
            journal_.add(format("mouse event ax=%04X bx=%04X cx=%04X dx=%04X -> %04X:%04X",
                                call->regs.ax(), call->regs.bx(), call->regs.cx(), call->regs.dx(),
                                call->handler.segment, call->handler.offset));
            far_call(call->handler, call->regs);
        }
    }
}

// The order lets a key taken by the poll, or a repeat due now, be delivered within this same
// access.
void Machine::attend() {
    if (polls_front_end_) front_end_->poll();
    if (keyboard_.repeating()) keyboard_.run_typematic();
    if (controller_.has_pending() || mouse_.has_event()) deliver_interrupts();
}

uint8_t Machine::traced_in8(uint16_t port) {
    // Taken before the read, so that the trace names the register the read met even if reading
    // changes the selection.
    const Vga::Selection before = board_.vga().selection();
    const uint8_t v = board_.read_port(port);
    trace_.add({PortAccess::Kind::in, 8, port, v, frame_number(), timebase_.beam_line(),
                clock().now(), describe_access(PortAccess::Kind::in, 8, port, v, before)});
    return v;
}

void Machine::trace_output(uint8_t width, uint16_t port, uint16_t v) {
    trace_.add({PortAccess::Kind::out, width, port, v, frame_number(), timebase_.beam_line(),
                clock().now(),
                describe_access(PortAccess::Kind::out, width, port, v, board_.vga().selection())});
}

void Machine::trace_call(std::string what) {
    trace_.add({PortAccess::Kind::call, 0, 0, 0, frame_number(), timebase_.beam_line(),
                clock().now(), std::move(what)});
}

// A 16-bit write goes out as two bytes, low one first: 4B0Ch to port 3D4h puts 0Ch in 3D4h, then
// 4Bh in 3D5h. The trace gets one line for the whole write, while observers and breaks get each
// byte.
void Machine::watched_output(uint8_t width, uint16_t port, uint16_t v) {
    if (tracing_) trace_output(width, port, v);
    Vga::Selection before = board_.vga().selection();
    if (!port_observers_.empty()) observe_port_write(port, uint8_t(v));
    board_.write_port(port, uint8_t(v));
    if (!breaks_.empty()) check_breaks(port, uint8_t(v), before);
    if (width == 8) return;
    // Read again because the low byte may just have changed the selection: in the 3D4h example the
    // high byte belongs to the register the low byte chose.
    before = board_.vga().selection();
    if (!port_observers_.empty()) observe_port_write(uint16_t(port + 1), uint8_t(v >> 8));
    board_.write_port(uint16_t(port + 1), uint8_t(v >> 8));
    if (!breaks_.empty()) check_breaks(uint16_t(port + 1), uint8_t(v >> 8), before);
}

// Only the pointer is kept, so an observer must be removed before it is destroyed. Neither adding
// nor removing may happen inside an observer's callback, as the loops over port_observers_ would
// lose their place.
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
    w.time = clock().now();
    w.port = port;
    w.value = v;
    // Asked while the byte is not yet written, so the selection is still the one it will meet; for
    // other ports register_index keeps its default.
    if (Mainboard::vga_port(port))
        w.register_index = int16_t(board_.vga().register_written(port, v));
    for (PortObserver* o : port_observers_) o->port_written(w);
}

void Machine::real_mode_interrupt(uint8_t n, RealModeRegs& r) {
    touch();
    if (tracing_) [[unlikely]] {
        // One line for the call, at the moment it was made, with what it
        // answered: no access of the program's comes between.
        const RealModeRegs in = r;
        // Frame, line and time are fixed before the service runs, and the registers copied,
        // because the service writes its answers into r and may move time.
        PortAccess call{PortAccess::Kind::call, 0, 0, 0, frame_number(), timebase_.beam_line(),
                        clock().now(),          {}};
        serve_interrupt(n, r);
        call.what = service_call_text(n, in, r);
        trace_.add(std::move(call));
        return;
    }
    serve_interrupt(n, r);
}

void Machine::serve_interrupt(uint8_t n, RealModeRegs& r) {
    switch (n) {
    case service::video:
        journal_.add(format("int 10 ax=%04X", r.ax()));
        video_bios(*this, r);
        break;
    case service::equipment:
        equipment_list(*this, r);
        // Journalled after the call, unlike int 10 and int 21, because the line shows the answer.
        journal_.add(format("int 11 -> ax=%04X", r.ax()));
        break;
    case service::dos:
        journal_.add(format("int 21 ax=%04X", r.ax()));
        dos_interrupt(*this, r);
        break;
    case service::mouse: mouse_.interrupt(*this, r); break;
    default: journal_.add(format("int %02X ax=%04X (no handler)", n, r.ax())); break;
    }
}

// Like the DPMI services below, it acts first and traces afterwards, so that the line can carry
// the result; a refused call is traced as well.
bool Machine::lock_linear_region(uint32_t linear, uint32_t length) {
    const bool ok = dpmi_.lock(linear, length);
    if (tracing_) [[unlikely]]
        trace_call(dpmi_region_text(dpmi_function::lock_region, linear, length, ok));
    return ok;
}

bool Machine::unlock_linear_region(uint32_t linear, uint32_t length) {
    const bool ok = dpmi_.unlock(linear, length);
    if (tracing_) [[unlikely]]
        trace_call(dpmi_region_text(dpmi_function::unlock_region, linear, length, ok));
    return ok;
}

FarPtr Machine::get_protected_mode_vector(uint8_t n) {
    const FarPtr at = dpmi_.get_vector(n);
    if (tracing_) [[unlikely]]
        trace_call(dpmi_vector_text(dpmi_function::get_vector, n, at, true));
    return at;
}

bool Machine::set_protected_mode_vector(uint8_t n, FarPtr at) {
    const bool ok = dpmi_.set_vector(n, at);
    if (tracing_) [[unlikely]]
        trace_call(dpmi_vector_text(dpmi_function::set_vector, n, at, ok));
    return ok;
}

std::optional<RealPtr> Machine::allocate_real_mode_callback(FarPtr routine, RealModeRegs* regs) {
    const std::optional<RealPtr> at = dpmi_.allocate_callback(routine, regs);
    // A failed allocation is traced with a zero address and has_value() false.
    if (tracing_) [[unlikely]]
        trace_call(dpmi_callback_text(dpmi_function::allocate_callback, routine,
                                      at.value_or(RealPtr{}), at.has_value()));
    return at;
}

bool Machine::free_real_mode_callback(RealPtr at) {
    const bool ok = dpmi_.free_callback(at);
    if (tracing_) [[unlikely]]
        trace_call(dpmi_callback_text(dpmi_function::free_callback, FarPtr{}, at, ok));
    return ok;
}

// Raising the depth holds back further interrupts until the called routine returns.
void Machine::far_call(RealPtr at, const RealModeRegs& r) {
    ++interrupt_depth_;
    dpmi_.call_callback(at, r);
    --interrupt_depth_;
}

void Machine::video_mode_set(uint8_t mode) {
    video_mode_ = mode;
    // The timebase is told even without a front end, since frames are counted in a headless run
    // too.
    timebase_.mode_set(!is_text_mode(mode));
    if (!front_end_) return;
    if (is_text_mode(mode))
        front_end_->text_mode_set();
    else
        front_end_->graphics_mode_started();
}

void Machine::on_retrace_start() {
    // Latched first, so that the frame presented below uses the start address of this retrace.
    timebase_.latch_start_address();
    if (front_end_) front_end_->retrace_started();
    // An uncounted retrace ends here: nothing is presented and no input is given.
    if (!timebase_.count_frame()) return;
    const uint32_t frame = timebase_.frame_number();
    for (PortObserver* o : port_observers_) o->frame_started(frame);
    if (front_end_ && !is_text_mode(video_mode_) && front_end_->wants_frame(frame))
        presenter_.present(*front_end_, board_.vga(), frame, timebase_.displayed_start());
    if (tracing_) [[unlikely]]
        trace_.flush();
    // Input comes last, after the frame is shown and the observers told; what retrace_started
    // handed over above is therefore given in this same frame.
    input_.frame_started(frame);
}

} // namespace pc
