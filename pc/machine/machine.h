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
#include "pc/core/cpu.h"
#include "pc/core/journal.h"
#include "pc/core/settings.h"
#include "pc/devices/keyboard.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/devices/pic.h"
#include "pc/devices/vga/crtc_timing.h"
#include "pc/devices/vga/vga.h"
#include "pc/diagnostics/port_observer.h"
#include "pc/diagnostics/port_trace.h"
#include "pc/firmware/board.h"
#include "pc/firmware/dpmi_host.h"
#include "pc/firmware/heap.h"
#include "pc/firmware/mouse_driver.h"
#include "pc/machine/audit.h"
#include "pc/machine/frame_input.h"
#include "pc/machine/front_end.h"
#include "pc/machine/presenter.h"
#include "pc/machine/timebase.h"

namespace pc {

class Machine final : public Board {
  public:
    static constexpr uint32_t memory_size = 1u << 20;
    static constexpr uint32_t vga_window = 0xA0000;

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
    Clock& clock() { return timebase_.clock(); }
    const Clock& clock() const override { return timebase_.clock(); }
    Vga& vga() override { return vga_; }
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
    uint8_t* memory() { return memory_.get(); }

    uint32_t start_time_of_day() const override { return start_time_of_day_; }
    uint8_t video_mode() const override { return video_mode_; }
    // Frames shown so far (the number of the latest retrace start since the
    // first graphics mode), 0 before.
    uint32_t frame_number() const { return timebase_.frame_number(); }
    // The CRTC start address latched at the latest retrace start.
    uint32_t displayed_start() const { return timebase_.displayed_start(); }
    bool in_interrupt() const { return interrupt_depth_ > 0; }

    // Called by the video BIOS after a mode set.
    void video_mode_set(uint8_t mode) override;

    // What watches the port writes (the inspector), or null: told of every
    // port write and every counted retrace start while attached.
    void set_port_observer(PortObserver* observer) {
        port_observer_ = observer;
        watched_ = tracing_ || port_observer_;
    }
    PortObserver* port_observer() const { return port_observer_; }

    // --- test interface ---------------------------------------------------
    // Moves machine time forward to t, through every retrace on the way.
    void run_until(Picoseconds t) { timebase_.run_until(t); }
    // Called at every retrace start once frames are counted.
    std::function<void(const Machine&)> frame_observer;
    // The audit at exit; tests that leave the machine in a state on purpose
    // switch it off.
    bool audit_at_exit = true;
    // The violations the audit would report now, one line each.
    std::vector<std::string> audit() const { return pc::audit(dpmi_, mouse_, video_mode_); }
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
    friend class Timebase; // tells of each retrace start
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
    uint8_t read_port(uint16_t port);
    void trace_output(uint8_t width, uint16_t port, uint16_t v);
    void trace_call(std::string what);
    void fill8_split(uint32_t linear, uint8_t v, uint64_t count);
    void store_strided_rows_split(uint32_t linear, uint32_t pitch, const uint8_t* src, size_t step,
                                  size_t src_pitch, uint32_t count, uint32_t rows, bool skip_zero);
    // At every bus access: host events, typematic repeats and interrupts, each
    // looked at only when it could have something to do.
    [[gnu::always_inline]] void on_bus_access() {
        if (polls_front_end_) front_end_->poll(*this);
        if (keyboard_.repeating()) keyboard_.run_typematic();
        if (controller_.has_pending() || mouse_.has_event()) deliver_interrupts();
    }
    void deliver_interrupts();
    uint8_t read_input_status() {
        vga_.reset_attribute_flip_flop();
        return timebase_.read_input_status();
    }
    // A retrace started (Timebase::step_to): the frame is presented, the
    // watchers told, the frame's input given.
    void on_retrace_start();

    Settings settings_;
    std::unique_ptr<FrontEnd> front_end_;
    bool polls_front_end_ = false; // the front end takes host events
    Journal journal_;
    CodeRegistry code_;
    DpmiHost dpmi_{journal_, code_};
    Heap heap_;
    Vga vga_;
    Timebase timebase_;
    Presenter presenter_;
    Pic pic_;
    KeyboardController controller_;
    Keyboard keyboard_{controller_, timebase_.clock()};
    MouseDriver mouse_;
    uint32_t start_time_of_day_;
    FrameInput input_{settings_, start_time_of_day_, controller_, keyboard_, mouse_};
    PortObserver* port_observer_ = nullptr;
    // Conventional memory. Fresh pages from calloc are zero without being
    // written, so only the pages a program touches take host memory.
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], Free> memory_{static_cast<uint8_t*>(std::calloc(memory_size, 1))};

    uint8_t video_mode_ = 0x03;
    int interrupt_depth_ = 0;
    PortTrace trace_;
    bool tracing_ = false; // trace_ is active
    // The trace or an observer watches the bus: the one test on its hot path.
    bool watched_ = false;
};

} // namespace pc
