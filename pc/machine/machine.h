// The virtual PC: one process-wide machine, built on first use from the
// machine settings, that answers the port accesses, memory accesses,
// real-mode calls and DPMI services a DOS program makes.
//
// It owns and wires the parts: the board (mainboard.h: memory, the VGA, the
// ports), the timebase (timebase.h), the presenter (presenter.h), the input
// of each frame (frame_input.h), the audit (audit.h), the firmware and the
// DPMI host, the trace. A program reaches it as its client port
// (client_port.h); the firmware as its Board.
//
// Single-threaded: interrupts are delivered, and host events taken, only when
// the program touches the machine (a port, a real-mode call, a DPMI call, a
// wait), on the program's own thread.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

#include "pc/core/clock.h"
#include "pc/core/code_registry.h"
#include "pc/core/journal.h"
#include "pc/core/settings.h"
#include "pc/devices/keyboard.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/devices/pic.h"
#include "pc/devices/vga/crtc_timing.h"
#include "pc/diagnostics/port_observer.h"
#include "pc/diagnostics/port_trace.h"
#include "pc/diagnostics/vga_watch.h"
#include "pc/firmware/board.h"
#include "pc/firmware/dpmi_host.h"
#include "pc/firmware/heap.h"
#include "pc/firmware/mouse_driver.h"
#include "pc/machine/audit.h"
#include "pc/machine/client_port.h"
#include "pc/machine/frame_input.h"
#include "pc/machine/front_end.h"
#include "pc/machine/machine_host_port.h"
#include "pc/machine/presenter.h"
#include "pc/machine/timebase.h"
#include "platform/bios_services.h"
#include "platform/dpmi.h"

namespace pc {

class Machine final : public ClientPort, public Board {
  public:
    static constexpr uint32_t memory_size = Mainboard::memory_size;
    static constexpr uint32_t vga_window = Mainboard::vga_window;

    // A machine with these settings (an automatic time choice follows the
    // display) and this display. `host_local_time` gives the host's local
    // time of day, read once here when KORVEL_CLOCK gives none (the host's
    // clock when empty). The machine a program runs on is built at the
    // program's edge (pc/power_on.h); a test builds its own.
    Machine(Settings settings, Display display, std::function<std::tm()> host_local_time = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The bus as the firmware reaches it (ClientPort's, the same accesses).
    uint8_t in8(uint16_t port) override { return ClientPort::in8(port); }
    void out8(uint16_t port, uint8_t v) override { ClientPort::out8(port, v); }
    uint8_t read8(uint32_t linear) const override { return ClientPort::read8(linear); }
    void write8(uint32_t linear, uint8_t v) override { ClientPort::write8(linear, v); }

    // --- real mode and the DPMI host (ClientPort) ---------------------------
    void real_mode_interrupt(uint8_t n, RealModeRegs& r) override;
    // A far call into real mode, as a driver calls its event handler.
    void far_call(RealPtr at, const RealModeRegs& r);
    bool invoke(FarPtr at) override { return code_.invoke(at); }
    // The DPMI services, each traced as a call when the trace is on.
    bool lock_linear_region(uint32_t linear, uint32_t length) override;
    bool unlock_linear_region(uint32_t linear, uint32_t length) override;
    FarPtr get_protected_mode_vector(uint8_t n) override;
    bool set_protected_mode_vector(uint8_t n, FarPtr at) override;
    std::optional<uint32_t> segment_base(uint16_t selector) const override {
        return dpmi_.segment_base(selector);
    }
    std::optional<RealPtr> allocate_real_mode_callback(FarPtr routine, RealModeRegs* regs) override;
    bool free_real_mode_callback(RealPtr at) override;
    FarPtr code_address(uint16_t selector, InterruptRoutine routine) override {
        return code_.add(selector, routine);
    }
    FarPtr code_address(uint16_t selector, CallbackRoutine routine) override {
        return code_.add(selector, routine);
    }
    uint32_t program_offset(const void* p) const override { return image_offset(p); }
    void* heap_allocate(uint64_t size) override { return heap_.allocate(size); }
    void heap_release(void* block) override { heap_.release(block); }

    // --- devices and state ------------------------------------------------
    const Settings& settings() const { return settings_; }
    Clock& clock() { return timebase_.clock(); }
    const Clock& clock() const { return timebase_.clock(); }
    Vga& vga() { return board_.vga(); }
    // The beam over the registers as they are now.
    const Beam& beam() { return timebase_.beam(); }
    // The beam as it runs now, for looking (Timebase::running_beam).
    const Beam& running_beam() const { return timebase_.running_beam(); }
    DpmiHost& dpmi() { return dpmi_; }
    Heap& heap() { return heap_; }
    Journal& journal() override { return journal_; }
    CodeRegistry& code() { return code_; }
    Pic& pic() { return pic_; }
    KeyboardController& keyboard_controller() { return controller_; }
    // The keyboard itself: where key presses become scan codes.
    Keyboard& keyboard() { return keyboard_; }
    MouseDriver& mouse() { return mouse_; }
    // A front end's pointer: a motion in mickeys, a change of buttons (see
    // FrameInput).
    void host_mouse_motion(int32_t dx_mickeys, int32_t dy_mickeys) {
        input_.host_mouse_motion(dx_mickeys, dy_mickeys);
    }
    void host_mouse_buttons(uint8_t buttons) { input_.host_mouse_buttons(buttons); }
    uint8_t* memory() { return board_.memory(); }

    // The straps and the video BIOS's way to the VGA (Board).
    uint32_t start_time_of_day() const override { return start_time_of_day_; }
    bool coprocessor_present() const override { return settings_.fpu; }
    Picoseconds now() const override { return clock().now(); }
    PortDevice& video_ports() override { return board_.vga(); }
    // The BIOS video mode last set.
    uint8_t video_mode() const { return video_mode_; }
    // Frames shown so far (the number of the latest retrace start since the
    // first graphics mode), 0 before.
    uint32_t frame_number() const { return timebase_.frame_number(); }
    // The CRTC start address latched at the latest retrace start.
    uint32_t displayed_start() const { return timebase_.displayed_start(); }
    bool in_interrupt() const { return interrupt_depth_ > 0; }

    // Called by the video BIOS after a mode set.
    void video_mode_set(uint8_t mode) override;

    // Moves machine time forward to t, through every retrace on the way.
    void run_until(Picoseconds t) { timebase_.run_until(t); }

    // --- diagnostics --------------------------------------------------------
    // What watches the port writes (the inspectors: the files', the
    // window's, a break's), each told of every port write and every counted
    // retrace start while attached.
    void add_port_observer(PortObserver& observer);
    void remove_port_observer(PortObserver& observer);
    // Records every port access from now on, the first `limit` of them (the
    // record starts empty); KORVEL_TRACE writes the same trace to a file.
    void record_ports(size_t limit = PortTrace::default_limit) {
        trace_.record(limit);
        tracing_ = watched_ = true;
    }
    PortTrace& port_trace() { return trace_; }

    // --- the audit at exit (audit.h) ----------------------------------------
    // Whether it runs; tests that leave the machine in a state on purpose
    // switch it off.
    bool audit_at_exit = true;
    // The violations the audit would report now, one line each.
    std::vector<std::string> audit() const { return pc::audit(dpmi_, mouse_, video_mode_); }

  private:
    friend class Timebase; // tells of each retrace start

    // ClientPort's out-of-line part: host events, typematic repeats and
    // interrupts at a bus access; a traced read; a watched output, in the
    // order of its bytes, each told of before it reaches its device.
    void attend() override;
    uint8_t traced_in8(uint16_t port) override;
    void watched_output(uint8_t width, uint16_t port, uint16_t v) override;
    void observe_port_write(uint16_t port, uint8_t v);
    // KORVEL_BREAK: after a byte reached its device, whether a condition
    // names it, and if so the run is held there (write_break_watch.cpp).
    void check_breaks(uint16_t port, uint8_t v, const Vga::Selection& before);
    void update_watched() { watched_ = tracing_ || !port_observers_.empty() || !breaks_.empty(); }
    void trace_output(uint8_t width, uint16_t port, uint16_t v);
    void trace_call(std::string what);
    // The service of a real-mode interrupt, journalled.
    void serve_interrupt(uint8_t n, RealModeRegs& r);
    void deliver_interrupts();
    // A retrace started (Timebase::step_to): the frame is presented, the
    // watchers told, the frame's input given.
    void on_retrace_start();

    Settings settings_;
    std::unique_ptr<FrontEnd> front_end_;
    Journal journal_;
    CodeRegistry code_;
    DpmiHost dpmi_{journal_, code_};
    Heap heap_;
    Timebase timebase_;
    Presenter presenter_;
    Pic pic_;
    KeyboardController controller_;
    Keyboard keyboard_{controller_, timebase_.clock()};
    MouseDriver mouse_;
    uint32_t start_time_of_day_;
    FrameInput input_{settings_, start_time_of_day_, controller_, keyboard_, mouse_};
    MachineHostPort host_port_{*this}; // what the front end acts on
    std::vector<PortObserver*> port_observers_;
    std::vector<WriteBreak> breaks_;       // KORVEL_BREAK
    std::unique_ptr<VgaWatch> break_view_; // the snapshot of a break's moment

    uint8_t video_mode_ = 0x03;
    int interrupt_depth_ = 0;
    PortTrace trace_;
};

} // namespace pc
