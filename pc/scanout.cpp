#include "pc/scanout.h"

namespace pc {

void compose_frame(const Vga& vga, uint32_t start_address, Frame& out) {
    out.start_address = start_address;
    out.palette = vga.dac();
}

} // namespace pc
