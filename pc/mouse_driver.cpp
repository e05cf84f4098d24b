#include "pc/mouse_driver.h"

#include "pc/machine.h"

namespace pc {

void MouseDriver::interrupt(Machine& m, RealModeRegs& r) {
    m.journal().add(format("int 33 ax=%04X bx=%04X cx=%04X dx=%04X es=%04X", r.ax(), r.bx(),
                           r.cx(), r.dx(), r.es));
    if (!installed_) {
        // No driver: the vector points at an IRET, and the reset answers AX = 0.
        if (r.ax() == 0x0000) r.set_ax(0);
        return;
    }
    switch (r.ax()) {
    case 0x0000: // reset and status
        handler_ = {};
        mask_ = 0;
        r.set_ax(0xFFFF);
        r.set_bx(2);
        break;
    case 0x000C: // set event handler
        handler_ = {r.es, r.dx()};
        mask_ = r.cx();
        break;
    case 0x0014: { // exchange event handler
        RealPtr old = handler_;
        uint16_t old_mask = mask_;
        handler_ = {r.es, r.dx()};
        mask_ = r.cx();
        r.es = old.segment;
        r.set_dx(old.offset);
        r.set_cx(old_mask);
        break;
    }
    default: break;
    }
}

} // namespace pc
