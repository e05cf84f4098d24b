#include "lib/pcx.h"

#include <cstring>

#include "lib/error.h"
#include "lib/gfx.h"
#include "lib/platform.h"

int32_t pcx_info(const char*, uint8_t*) { gfx_unavailable(); }
Bitmap* load_pcx(const char*) { gfx_unavailable(); }
void read_pcx_palette(const char*, uint8_t*) { gfx_unavailable(); }

void set_palette(const uint8_t* palette) {
    platform::out8(0x3C8, 0);
    gfx.wait_retrace();
    platform::out_block8(0x3C9, palette, 768);
    std::memcpy(current_palette, palette, 768);
}

void wait_retrace() {
    while (platform::in8(0x3DA) & 0x08) {}
    while (!(platform::in8(0x3DA) & 0x08)) {}
}
