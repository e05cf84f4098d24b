// What a front end may do to the machine it shows, and all it may learn of
// it: the host's keys and pointer go in, a run is stopped, and the time and
// timing of the frames come out. A front end holds nothing of the machine
// but this port, so every way the host reaches the program is listed here.
//
// The window, a module of its own, calls these through the port's virtual
// table and needs none of the machine's symbols; the module's build check
// (front_ends/window/window_module_abi.h) makes sure the table is this one.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pc/core/clock.h"
#include "pc/devices/keyboard.h"
#include "pc/devices/vga/crtc_timing.h"
#include "pc/firmware/text_screen.h"

namespace pc {

class VgaWatch;

// The status of a run whose display connection was lost.
inline constexpr int display_lost_status = 5;

class HostPort {
  public:
    virtual ~HostPort() = default;

    // --- input ------------------------------------------------------------
    // A key of the virtual keyboard goes down or up.
    virtual void key(Key k, bool down) = 0;
    virtual bool key_is_down(Key k) const = 0;
    // The pointer moved, in mickeys; its buttons are now these (the mouse
    // driver's button bits). While the input is recorded they reach the
    // driver at the next frame start.
    virtual void pointer_motion(int32_t dx, int32_t dy) = 0;
    virtual void pointer_buttons(uint8_t buttons) = 0;

    // --- ending the run ---------------------------------------------------
    // Stops the run with one line and status 2, the program stopped in the
    // middle (so what it would have put back is not its fault).
    virtual void stop(const std::string& line) = 0;
    // Ends the run at once with one line and display_lost_status, the
    // connection to the display gone: the machine's exit sequence runs (the
    // writers finish their files), no other exit handler does, and the
    // audit is not made, the program having had no chance to leave. Does
    // not return.
    [[noreturn]] virtual void display_lost(const std::string& line) = 0;

    // --- time ---------------------------------------------------------------
    // Machine time now.
    virtual Picoseconds time() const = 0;
    // Frames shown so far (0 before the first graphics mode).
    virtual uint32_t frame_number() const = 0;
    // The DOS time of day the run started at, in hundredths since midnight
    // (what KORVEL_CLOCK gives, or the host's at start): with it a headless
    // run draws the same frames.
    virtual uint32_t start_time_of_day() const = 0;
    // The timing the CRTC's registers make now: the frame period, the refresh.
    virtual const CrtcTiming& timing() = 0;
    // The host's clock stood still for the machine this long (a page's
    // pause): machine time does not count it.
    virtual void host_stood_still(std::chrono::steady_clock::duration gap) = 0;
    // Machine seconds to a host second in real time from now on (0.5 half
    // speed; 0 as fast as the host goes); a run in virtual time is not paced.
    virtual void set_pace(double machine_per_host) = 0;

    // --- the page's text screen ---------------------------------------------
    // The program's standard output, written to the screen as DOS would.
    virtual void console_write(std::string_view text) = 0;
    // What the text mode shows now.
    virtual TextScreen text_screen() = 0;

    // --- the inspector --------------------------------------------------------
    // Starts watching the VGA's port writes and pages, for snapshots.
    virtual std::unique_ptr<VgaWatch> inspect() = 0;
};

} // namespace pc
