// What a 32-bit DPMI program reaches of the machine it runs on: the ports,
// conventional memory (by linear address: the conventional selector's base
// is 0), the block stores of the drawing routines, real-mode interrupts and
// the DPMI host's services, and its heap. The library reaches the machine
// through this alone (lib/bus.h).
//
// The port and memory accesses are inline, down to the store into a plane:
// the drawing routines write the Map Mask before nearly every store. Each is
// one bus access: host events and interrupts that are due come first.
// The rest is out of line, in the machine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pc/devices/keyboard.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/firmware/mouse_driver.h"
#include "pc/machine/mainboard.h"
#include "platform/dpmi.h"

namespace pc {

class ClientPort {
  public:
    // The machine the program runs on, built on the program's first touch.
    [[gnu::always_inline]] static ClientPort& current() {
        return current_ ? *current_ : power_on();
    }

    // --- the bus ----------------------------------------------------------
    [[gnu::always_inline]] uint8_t in8(uint16_t port) {
        touch();
        if (!tracing_) [[likely]]
            return board_.read_port(port);
        return traced_in8(port);
    }
    // Inline, with the VGA's ports first.
    [[gnu::always_inline]] void out8(uint16_t port, uint8_t v) {
        touch();
        if (watched_) [[unlikely]]
            return watched_output(8, port, v);
        board_.write_port(port, v);
    }
    // A 16-bit output to an index/data pair, index in the low byte to `port`
    // and value in the high byte to port + 1. One instruction on the PC, so
    // one bus access: no interrupt comes between the two bytes.
    [[gnu::always_inline]] void out16(uint16_t port, uint16_t v) {
        touch();
        if (watched_) [[unlikely]]
            return watched_output(16, port, v);
        board_.write_port(port, uint8_t(v));
        board_.write_port(uint16_t(port + 1), uint8_t(v >> 8));
    }

    // Conventional memory by linear address (Mainboard::read8 and the rest).
    [[gnu::always_inline]] uint8_t read8(uint32_t linear) const { return board_.read8(linear); }
    [[gnu::always_inline]] void write8(uint32_t linear, uint8_t v) { board_.write8(linear, v); }
    [[gnu::always_inline]] void fill8(uint32_t linear, uint8_t v, uint64_t count) {
        board_.fill8(linear, v, count);
    }
    // `count` bytes from every `step`th byte of src; with skip_zero, source
    // bytes of 0 are passed over.
    void store_strided(uint32_t linear, const uint8_t* src, size_t step, uint32_t count,
                       bool skip_zero) {
        board_.store_strided_rows(linear, 0, src, step, 0, count, 1, skip_zero);
    }
    // The same for `rows` rows: row r from src + r * src_pitch to
    // linear + r * pitch.
    [[gnu::always_inline]] void store_strided_rows(uint32_t linear, uint32_t pitch,
                                                   const uint8_t* src, size_t step,
                                                   size_t src_pitch, uint32_t count, uint32_t rows,
                                                   bool skip_zero) {
        board_.store_strided_rows(linear, pitch, src, step, src_pitch, count, rows, skip_zero);
    }

    // Raised by every service call of the program, as by a port access: host
    // events, typematic repeats and interrupts, each looked at only when it
    // could have something to do.
    [[gnu::always_inline]] void touch() {
        if (polls_front_end_ || keyboard_.repeating() || controller_.has_pending() ||
            mouse_.has_event()) [[unlikely]]
            attend();
    }

    // --- real mode and the DPMI host ---------------------------------------
    // A real-mode software interrupt with the registers of `r` (DPMI 0x0300).
    virtual void real_mode_interrupt(uint8_t n, RealModeRegs& r) = 0;
    // A jump or call to protected-mode code through an address, as an
    // interrupt routine passes an interrupt on to the vector's previous owner.
    virtual bool invoke(FarPtr at) = 0;
    // The DPMI host's services, each as the DPMI function of the same name.
    virtual bool lock_linear_region(uint32_t linear, uint32_t length) = 0;
    virtual bool unlock_linear_region(uint32_t linear, uint32_t length) = 0;
    virtual FarPtr get_protected_mode_vector(uint8_t n) = 0;
    virtual bool set_protected_mode_vector(uint8_t n, FarPtr at) = 0;
    virtual std::optional<uint32_t> segment_base(uint16_t selector) const = 0;
    // A real-mode callback that calls `routine` with `regs`; null when all
    // are taken.
    virtual std::optional<RealPtr> allocate_real_mode_callback(FarPtr routine,
                                                               RealModeRegs* regs) = 0;
    virtual bool free_real_mode_callback(RealPtr at) = 0;
    // The address of a routine of the program's, in the selector's segment.
    virtual FarPtr code_address(uint16_t selector, InterruptRoutine routine) = 0;
    virtual FarPtr code_address(uint16_t selector, CallbackRoutine routine) = 0;
    // Where `p` lies in the program's image: its offset from the segments' base.
    virtual uint32_t program_offset(const void* p) const = 0;
    // The program's heap: null when it is used up.
    virtual void* heap_allocate(uint64_t size) = 0;
    virtual void heap_release(void* block) = 0;

  protected:
    ClientPort(const Keyboard& keyboard, const KeyboardController& controller,
               const MouseDriver& mouse)
        : keyboard_(keyboard), controller_(controller), mouse_(mouse) {}
    ~ClientPort() = default;

    // What the inline paths hand on: the bus access's host events and
    // interrupts; a read the trace records; outputs while the trace or an
    // observer watches the bus.
    virtual void attend() = 0;
    virtual uint8_t traced_in8(uint16_t port) = 0;
    virtual void watched_output(uint8_t width, uint16_t port, uint16_t v) = 0;

    Mainboard board_;
    bool polls_front_end_ = false; // the front end takes host events
    bool tracing_ = false;         // the port trace is on
    // The trace or an observer watches the bus: the one test on its hot path.
    bool watched_ = false;
    static inline ClientPort* current_ = nullptr;

  private:
    static ClientPort& power_on();

    const Keyboard& keyboard_;
    const KeyboardController& controller_;
    const MouseDriver& mouse_;
};

} // namespace pc
