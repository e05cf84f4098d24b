#include "pc/system_bios.h"

#include "pc/machine.h"

namespace pc {

void equipment_list(Machine& m, RealModeRegs& r) {
    // One floppy drive, initial video 80 x 25 colour; bit 1 says whether a
    // maths coprocessor is installed.
    uint16_t word = 0x0021;
    if (m.settings().fpu) word |= 0x0002;
    r.set_ax(word);
}

void bios_keyboard_handler() {
    Machine& m = Machine::get();
    (void)m.in8(0x60);
    uint8_t b = m.in8(0x61);
    m.out8(0x61, uint8_t(b | 0x80));
    m.out8(0x61, b);
    m.out8(0x20, 0x20);
}

} // namespace pc
