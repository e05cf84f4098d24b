// The virtual PC: one process-wide machine, built on first use from the
// machine settings, that answers the port accesses, memory accesses,
// real-mode calls and DPMI services a DOS program makes.
//
// Single-threaded: interrupts are delivered, and host events taken, only when
// the program touches the machine (a port, a real-mode call, a DPMI call, a
// wait), on the program's own thread.
#pragma once
#include <array>
#include <cstdint>
#include <cstdlib>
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
#include "pc/devices/vga/vga.h"
#include "pc/firmware/board.h"
#include "pc/firmware/dpmi_host.h"
#include "pc/firmware/heap.h"
#include "pc/firmware/mouse_driver.h"
#include "pc/machine/front_end.h"
#include "pc/machine/input_recorder.h"
#include "pc/machine/machine_host_port.h"
#include "pc/machine/port_observer.h"
#include "pc/machine/port_trace.h"
#include "pc/machine/vga_watch.h"
#include "platform/dpmi.h"

namespace pc {

// The status a clean exit becomes when the audit finds something left behind.
inline constexpr int audit_status = 3;
// The status of a run that KORVEL_FRAMES ended because its program did not
// leave on the Esc (see Machine::frames_grace).
inline constexpr int frames_overrun_status = 6;

class Machine final : public Board {
  public:
    static constexpr uint32_t memory_size = 1u << 20;
    static constexpr uint32_t vga_window = 0xA0000;
    // The frames a program has to leave after the Esc of KORVEL_FRAMES
    // (ten seconds at 60 Hz: room for a fade-out) before the machine ends
    // the run itself, so that a bounded run ends even when the program
    // never takes the Esc (a key held for ever, a lone E0 prefix).
    static constexpr uint32_t frames_grace = 600;

    // The machine, built on first use from the environment's settings with
    // the display they choose (power_on, in pc/power_on.cpp, above the front
    // ends: the machine itself knows only the FrontEnd interface).
    static Machine& get() { return instance_ ? *instance_ : power_on(); }
    // Whether the machine has been built yet.
    static bool exists() { return instance_ != nullptr; }
    // The machine if it has been built, else null; never builds it.
    static Machine* built() { return instance_; }
    // Builds the process-wide machine, once, with these settings (an
    // automatic time choice follows the display) and this display.
    static Machine& create(Settings settings, Display display);

    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- the bus --------------------------------------------------------
    uint8_t in8(uint16_t port) override;
    // Inline, with the VGA's ports first: the drawing routines write the Map
    // Mask before nearly every store.
    [[gnu::always_inline]] void out8(uint16_t port, uint8_t v) override {
        on_bus_access();
        if (watched_) [[unlikely]]
            return watched_output(8, port, v);
        write_port(port, v);
    }
    // A 16-bit output to an index/data pair, index in the low byte to `port`
    // and value in the high byte to port + 1. One instruction on the PC, so
    // one bus access: no interrupt comes between the two bytes.
    [[gnu::always_inline]] void out16(uint16_t port, uint16_t v) {
        on_bus_access();
        if (watched_) [[unlikely]]
            return watched_output(16, port, v);
        write_port(port, uint8_t(v));
        write_port(uint16_t(port + 1), uint8_t(v >> 8));
    }

    // Conventional memory by linear address. Every address is wrapped into
    // the first megabyte; the VGA window goes to the planes.
    [[gnu::always_inline]] uint8_t read8(uint32_t linear) const override {
        linear &= memory_size - 1;
        if (linear - vga_window < 0x10000) return vga_.read8(linear - vga_window);
        return memory_[linear];
    }
    [[gnu::always_inline]] void write8(uint32_t linear, uint8_t v) override {
        linear &= memory_size - 1;
        if (linear - vga_window < 0x10000)
            vga_.write8(linear - vga_window, v);
        else
            memory_[linear] = v;
    }
    // Block forms of write8: each does exactly what its run of byte stores
    // from `linear` upward would, across the window's edges and the wrap at
    // one megabyte, but inside the window as one block.
    [[gnu::always_inline]] void fill8(uint32_t linear, uint8_t v, uint64_t count) {
        linear &= memory_size - 1;
        if (in_window(linear, count)) {
            vga_.fill(linear - vga_window, v, uint32_t(count));
            return;
        }
        fill8_split(linear, v, count);
    }
    // `count` bytes from every `step`th byte of src; with skip_zero, source
    // bytes of 0 are passed over.
    void store_strided(uint32_t linear, const uint8_t* src, size_t step, uint32_t count,
                       bool skip_zero) {
        store_strided_rows(linear, 0, src, step, 0, count, 1, skip_zero);
    }
    // The same for `rows` rows: row r from src + r * src_pitch to
    // linear + r * pitch.
    [[gnu::always_inline]] void store_strided_rows(uint32_t linear, uint32_t pitch,
                                                   const uint8_t* src, size_t step,
                                                   size_t src_pitch, uint32_t count, uint32_t rows,
                                                   bool skip_zero) {
        linear &= memory_size - 1;
        if (rows > 0 && in_window(linear, uint64_t(rows - 1) * pitch + count)) {
            vga_.store_strided(linear - vga_window, pitch, src, step, src_pitch, count, rows,
                               skip_zero);
            return;
        }
        store_strided_rows_split(linear, pitch, src, step, src_pitch, count, rows, skip_zero);
    }

    // --- real mode and the DPMI host ---------------------------------------
    // A real-mode software interrupt with the registers of `r` (DPMI 0x0300).
    void real_mode_interrupt(uint8_t n, RealModeRegs& r);
    // A far call into real mode, as a driver calls its event handler.
    void far_call(RealPtr at, const RealModeRegs& r);
    // A jump or call to protected-mode code through an address, as an
    // interrupt routine passes an interrupt on to the vector's previous owner.
    bool invoke(FarPtr at);
    // Raised by every service call of the program, as by a port access.
    void touch() { on_bus_access(); }

    // --- devices and state ------------------------------------------------
    const Settings& settings() const override { return settings_; }
    Clock& clock() { return clock_; }
    const Clock& clock() const override { return clock_; }
    Vga& vga() override { return vga_; }
    const Beam& beam();
    // The beam as it runs now, without taking up a timing change it has not
    // seen yet (which would move its anchor): for looking, not for timing.
    const Beam& running_beam() const { return beam_; }
    DpmiHost& dpmi() { return dpmi_; }
    Heap& heap() { return heap_; }
    Journal& journal() override { return journal_; }
    CodeRegistry& code() { return code_; }
    Pic& pic() { return pic_; }
    KeyboardController& keyboard_controller() { return controller_; }
    // The keyboard itself: where key presses become scan codes.
    Keyboard& keyboard() { return keyboard_; }
    MouseDriver& mouse() { return mouse_; }
    // A front end's pointer: a motion in mickeys, a change of buttons. The
    // mouse gets them at once, or, while the input is recorded, at the next
    // frame start, as the keyboard's bytes then are (see take_frame_input).
    void host_mouse_motion(int32_t dx_mickeys, int32_t dy_mickeys);
    void host_mouse_buttons(uint8_t buttons);
    uint8_t* memory() { return memory_.get(); }

    uint32_t start_time_of_day() const override { return start_time_of_day_; }
    uint8_t video_mode() const override { return video_mode_; }
    // Frames shown so far (the number of the latest retrace start since the
    // first graphics mode), 0 before.
    uint32_t frame_number() const { return frame_number_; }
    // The CRTC start address latched at the latest retrace start.
    uint32_t displayed_start() const { return displayed_start_; }
    bool in_interrupt() const { return interrupt_depth_ > 0; }

    // Called by the video BIOS after a mode set.
    void video_mode_set(uint8_t mode) override;

    // What watches the port writes (the inspectors: the files', the
    // window's, a break's), each told of every port write and every counted
    // retrace start while attached.
    void add_port_observer(PortObserver& observer);
    void remove_port_observer(PortObserver& observer);

    // --- test interface ---------------------------------------------------
    // Moves machine time forward to t, through every retrace on the way.
    void run_until(Picoseconds t);
    // Called at every retrace start once frames are counted.
    std::function<void(const Machine&)> frame_observer;
    // The audit at exit; tests that leave the machine in a state on purpose
    // switch it off.
    bool audit_at_exit = true;
    // The violations the audit would report now, one line each.
    std::vector<std::string> audit() const;
    // Records every port access from now on, the first `limit` of them (the
    // record starts empty).
    void record_ports(size_t limit = PortTrace::default_limit) {
        trace_.record(limit);
        tracing_ = watched_ = true;
    }
    PortTrace& port_trace() { return trace_; }
    // The host's local time of day, read once when the machine is built and
    // KORVEL_CLOCK gives none; a test puts a moment of its own here first.
    static inline std::function<std::tm()> read_host_local_time;

  private:
    Machine(Settings settings, Display display);
    static Machine& power_on();
    static inline Machine* instance_ = nullptr;

    [[gnu::always_inline]] static bool in_window(uint32_t linear, uint64_t count) {
        return linear - vga_window < 0x10000 && count <= vga_window + 0x10000 - linear;
    }
    // The board only routes: each device says which ports are its own.
    template <typename Device> [[gnu::always_inline]] static bool owns(uint16_t port) {
        return unsigned(port) - Device::first_port < Device::port_count;
    }
    [[gnu::always_inline]] void write_port(uint16_t port, uint8_t v) {
        if (owns<Vga>(port))
            vga_.out8(port, v);
        else
            out8_devices(port, v);
    }
    void out8_devices(uint16_t port, uint8_t v);
    // Outputs while the trace or an observer watches the bus, in the order
    // of the bytes: each is told of before it reaches its device.
    void watched_output(uint8_t width, uint16_t port, uint16_t v);
    void observe_port_write(uint16_t port, uint8_t v);
    // KORVEL_BREAK: after a byte reached its device, whether a condition
    // names it, and if so the run is held there (write_break_watch.cpp).
    void check_breaks(uint16_t port, uint8_t v, const Vga::Selection& before);
    void update_watched() { watched_ = tracing_ || !port_observers_.empty() || !breaks_.empty(); }
    uint8_t read_port(uint16_t port);
    // The beam's line as last derived from the registers (deriving it anew
    // here would move the beam's anchor, and a traced run must run as an
    // untraced one does).
    uint32_t beam_line() const {
        return beam_.timing().total_lines ? beam_.line_at(clock_.now()) : 0;
    }
    void trace_output(uint8_t width, uint16_t port, uint16_t v);
    void trace_call(std::string what);
    void fill8_split(uint32_t linear, uint8_t v, uint64_t count);
    void store_strided_rows_split(uint32_t linear, uint32_t pitch, const uint8_t* src, size_t step,
                                  size_t src_pitch, uint32_t count, uint32_t rows, bool skip_zero);
    // At every bus access: host events, typematic repeats and interrupts, each
    // looked at only when it could have something to do.
    [[gnu::always_inline]] void on_bus_access() {
        if (polls_front_end_) front_end_->poll();
        if (keyboard_.repeating()) keyboard_.run_typematic();
        if (controller_.has_pending() || mouse_.has_event()) deliver_interrupts();
    }
    void deliver_interrupts();
    uint8_t read_input_status();
    // Input status 1 as the beam gives it now, and until when.
    void look_at_beam();
    void refresh_timing();
    void step_to(Picoseconds edge);
    void on_retrace_start();
    void take_frame_input(uint32_t frame);
    void give_key(uint32_t frame, uint8_t byte);
    void give_mouse(uint32_t frame, const ScriptedEvent& report);

    Settings settings_;
    Clock clock_;
    Journal journal_;
    CodeRegistry code_;
    DpmiHost dpmi_{journal_, code_};
    Heap heap_;
    Vga vga_;
    Beam beam_;
    uint32_t timing_generation_ = ~0u;
    Pic pic_;
    KeyboardController controller_;
    Keyboard keyboard_{controller_, clock_};
    MouseDriver mouse_;
    MachineHostPort host_port_{*this}; // what the front end acts on
    std::unique_ptr<FrontEnd> front_end_;
    std::vector<PortObserver*> port_observers_;
    std::vector<WriteBreak> breaks_;         // KORVEL_BREAK
    std::unique_ptr<Inspection> break_view_; // the snapshot of a break's moment
    bool polls_front_end_ = false;           // the front end takes host events
    // Conventional memory. Fresh pages from calloc are zero without being
    // written, so only the pages a program touches take host memory.
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], Free> memory_{static_cast<uint8_t*>(std::calloc(memory_size, 1))};

    uint32_t start_time_of_day_ = 0;
    uint8_t video_mode_ = 0x03;
    bool frames_counted_ = false;
    uint32_t frame_number_ = 0;
    uint32_t displayed_start_ = 0;
    std::optional<uint8_t> last_status_;
    uint8_t status_ = 0;
    Picoseconds status_from_ = 0, status_until_ = 0; // status_ holds from, until
    bool status_until_retrace_edge_ = false;         // the retrace bit changes at until
    int interrupt_depth_ = 0;
    size_t next_script_event_ = 0;
    std::unique_ptr<InputRecorder> recorder_; // KORVEL_RECORD_INPUT
    std::vector<ScriptedEvent> held_mouse_;   // host reports for the next frame start
    // The frame last composed, kept while the VGA is not written: an
    // unchanged picture is presented again without composing it.
    Frame frame_;
    bool frame_composed_ = false;
    PortTrace trace_;
    bool tracing_ = false; // trace_ is active
    // The trace or an observer watches the bus: the one test on its hot path.
    bool watched_ = false;
};

} // namespace pc
