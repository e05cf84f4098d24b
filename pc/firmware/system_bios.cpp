#include "pc/firmware/system_bios.h"

#include "pc/firmware/board.h"

namespace pc {

void equipment_list(Board& m, RealModeRegs& r) {
    // One floppy drive, initial video 80 x 25 colour; bit 1 says whether a
    // maths coprocessor is installed.
    uint16_t word = 0x0021;
    if (m.coprocessor_present()) word |= 0x0002;
    r.set_ax(word);
}

} // namespace pc
