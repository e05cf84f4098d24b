/*
 * Passes a front end's requests on to the Machine it was built with. It holds only a reference, so
 * that Machine must outlive it. Most calls are handed straight over, while stop() also changes the
 * machine's exit behaviour first.
 */
#include "pc/machine/machine_host_port.h"

#include "pc/core/stop.h"
#include "pc/diagnostics/vga_watch.h"
#include "pc/firmware/teletype.h"
#include "pc/machine/machine.h"

namespace pc {

void MachineHostPort::key(Key k, bool down) {
    if (down)
        m_.keyboard().press(k);
    else
        m_.keyboard().release(k);
}

bool MachineHostPort::key_is_down(Key k) const {
    return m_.keyboard().is_down(k);
}

void MachineHostPort::pointer_motion(int32_t dx, int32_t dy) {
    // A report of (0, 0) ends here, while (0, -3) is passed on.
    if (dx || dy) m_.host_mouse_motion(dx, dy);
}

void MachineHostPort::pointer_buttons(uint8_t buttons) {
    m_.host_mouse_buttons(buttons);
}

void MachineHostPort::stop(const std::string& line) {
    // The exit check skips its audit when this flag is false, so it is cleared before the stop
    // begins.
    m_.audit_at_exit = false;
    stop_with_setting_error(line);
}

void MachineHostPort::display_lost(const std::string& line) {
    // Unlike stop(), this leaves audit_at_exit as it was; being declared noreturn, it relies on
    // stop_run_now not coming back.
    stop_run_now(line, display_lost_status);
}

Picoseconds MachineHostPort::time() const {
    return m_.clock().now();
}

uint32_t MachineHostPort::frame_number() const {
    return m_.frame_number();
}

uint32_t MachineHostPort::start_time_of_day() const {
    return m_.start_time_of_day();
}

const CrtcTiming& MachineHostPort::timing() {
    return m_.beam().timing();
}

void MachineHostPort::host_stood_still(std::chrono::steady_clock::duration gap) {
    m_.clock().host_stood_still(gap);
}

void MachineHostPort::set_pace(double machine_per_host) {
    m_.clock().set_pace(machine_per_host);
}

void MachineHostPort::console_write(std::string_view text) {
    teletype_write(m_, text);
}

TextScreen MachineHostPort::text_screen() {
    return read_text_screen(m_, m_.vga());
}

std::unique_ptr<VgaWatch> MachineHostPort::inspect() {
    return std::make_unique<VgaWatch>(m_);
}

} // namespace pc
