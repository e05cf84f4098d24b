#include "pc/firmware/system_bios.h"

#include "pc/firmware/board.h"
#include "platform/bios_services.h"

namespace pc {

void equipment_list(Board& m, RealModeRegs& r) {
    // One floppy drive, initial video 80 x 25 colour, and whether a maths
    // coprocessor is installed.
    uint16_t word = equipment::floppy_drives | equipment::video_80x25_colour;
    if (m.coprocessor_present()) word |= equipment::coprocessor;
    r.set_ax(word);
}

} // namespace pc
