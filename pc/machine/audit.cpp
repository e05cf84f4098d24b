#include "pc/machine/audit.h"

#include <cstdio>

#include "pc/core/exit_sequence.h"
#include "pc/firmware/dpmi_host.h"
#include "pc/firmware/mouse_driver.h"
#include "pc/firmware/video_bios.h"
#include "pc/machine/machine.h"
#include "platform/pic.h"

namespace pc {

// Each line says what was left and then what the program should have done
// before it exited, as any DOS program must; the machine is there to run
// programs on korvel, whose way out does all of it, so the line also names
// that (in words only: nothing here depends on the library).
std::vector<std::string> audit(const DpmiHost& dpmi, const MouseDriver& mouse, uint8_t video_mode) {
    const char* const way_out = "(korvel: call shutdown() before leaving)";
    std::vector<std::string> problems;
    FarPtr v9 = dpmi.vector(pic::keyboard_vector),
           owner = dpmi.initial_vector(pic::keyboard_vector);
    if (!(v9 == owner))
        problems.push_back(format("vector 9 is %04X:%08X, not its previous owner %04X:%08X: the "
                                  "keyboard routine is still installed; give vector 9 back %s",
                                  v9.selector, v9.offset, owner.selector, owner.offset, way_out));
    if (!mouse.handler_restored())
        problems.push_back(format("the mouse driver still calls %04X:%04X (mask %04X): the event "
                                  "handler is still installed; give the driver its previous "
                                  "handler back (int 33h, function 0Ch or 14h) %s",
                                  mouse.handler().segment, mouse.handler().offset,
                                  mouse.handler_mask(), way_out));
    if (int n = dpmi.callbacks_in_use())
        problems.push_back(
            format("%d real-mode callback%s not freed: free %s (DPMI function 0304h) %s", n,
                   n == 1 ? "" : "s", n == 1 ? "it" : "them", way_out));
    if (!is_text_mode(video_mode))
        problems.push_back(format("the screen was left in video mode %02X, not text mode: set "
                                  "text mode 3 (int 10h, AX=0003h) %s",
                                  video_mode, way_out));
    return problems;
}

namespace {

// The exit sequence takes a plain function: the machine it audits is the
// one the process runs.
const Machine* audited = nullptr;

int audit_audited() {
    if (!audited || !audited->audit_at_exit) return 0;
    std::vector<std::string> problems = audited->audit();
    for (const std::string& p : problems) std::fprintf(stderr, "korvel machine: %s\n", p.c_str());
    // A careless exit must never read as a clean one.
    return problems.empty() ? 0 : audit_status;
}

} // namespace

void audit_at_exit_of(const Machine& m) {
    audited = &m;
    set_exit_check(audit_audited);
}

} // namespace pc
