#include <korvel/pcx.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/bus.h"
#include "lib/data_file.h"
#include "pc/devices/vga/vga_registers.h"
#include <korvel/bitmap.h>
#include <korvel/error.h>
#include <korvel/gfx.h>

namespace korvel {

namespace {

// A picture file, open for the length of one call. Closing on scope exit keeps
// every path, an early return included, from leaving a file open.
class PcxFile {
  public:
    explicit PcxFile(const char* name) : file_(data_file::open_for_reading(name)) {
        if (!file_) {
            // The message carries the name in full, however long it is.
            static std::string message;
            message = std::string("Unable to open file: ") + name;
            fatal_error(message.c_str());
        }
    }
    ~PcxFile() { std::fclose(file_); }
    PcxFile(const PcxFile&) = delete;
    PcxFile& operator=(const PcxFile&) = delete;

    uint8_t byte() {
        int c = std::getc(file_);
        if (c == EOF) fatal_error("Unable to read file.");
        return uint8_t(c);
    }
    uint16_t word() {
        uint8_t low = byte();
        return uint16_t(low | byte() << 8);
    }
    void seek(long offset, int whence) {
        if (std::fseek(file_, offset, whence) != 0) fatal_error("File I/O error.");
    }

  private:
    std::FILE* file_;
};

constexpr uint8_t pcx_manufacturer = 0x0A;
constexpr uint8_t pcx_run_length_coded = 1;
constexpr long planes_offset = 65;
constexpr long window_offset = 4;
constexpr long data_offset = 128;
constexpr long palette_size = 768;

} // namespace

int32_t pcx_info(const char* name, uint8_t* planes) {
    PcxFile file(name);
    if (file.byte() != pcx_manufacturer) return 0;
    file.byte(); // version
    if (file.byte() != pcx_run_length_coded) return 0;
    file.seek(planes_offset, SEEK_SET);
    *planes = file.byte();
    return 1;
}

Bitmap* load_pcx(const char* name) {
    uint8_t planes = 0;
    if (!gfx.pcx_info(name, &planes) || planes != 1) return nullptr;

    PcxFile file(name);
    file.seek(window_offset, SEEK_SET);
    uint16_t xmin = file.word();
    uint16_t ymin = file.word();
    uint16_t xmax = file.word();
    uint16_t ymax = file.word();

    // The window's extent is taken in 16 bits, as the header stores it. The
    // rounding up to even is not: a window 65535 pixels wide gives rows of
    // 65536 bytes, which would wrap to an empty picture in 16 bits.
    uint16_t window_width = uint16_t(xmax - xmin + 1);
    uint16_t window_height = uint16_t(ymax - ymin + 1);
    int32_t width = int32_t(window_width) + (window_width & 1);
    int32_t height = window_height;
    Bitmap* bitmap = gfx.create_bitmap(width, height);

    // Runs are not confined to rows; a run longer than what is left is cut at
    // the end of the pixels, and nothing after the last byte needed is read.
    file.seek(data_offset, SEEK_SET);
    uint8_t* out = bitmap->pixels;
    uint64_t left = uint64_t(width) * uint64_t(height);
    while (left > 0) {
        uint8_t b = file.byte();
        if ((b & 0xC0) == 0xC0) {
            uint64_t run = b & 0x3F;
            uint8_t value = file.byte();
            if (run > left) run = left;
            std::memset(out, value, size_t(run));
            out += run;
            left -= run;
        } else {
            *out++ = b;
            --left;
        }
    }
    return bitmap;
}

void read_pcx_palette(const char* name, uint8_t* palette) {
    uint8_t planes = 0;
    if (!gfx.pcx_info(name, &planes)) fatal_error("File is not valid PCX file.");
    PcxFile file(name);
    file.seek(-palette_size, SEEK_END);
    for (long i = 0; i < palette_size; ++i) palette[i] = uint8_t(file.byte() >> 2);
}

void set_palette(const uint8_t* palette) {
    bus::out8(pc::vga::port::dac_write_index, 0);
    gfx.wait_retrace();
    platform::out_block8(pc::vga::port::dac_data, palette, 768);
    std::memcpy(current_palette, palette, 768);
}

void wait_retrace() {
    namespace vga = pc::vga;
    while (bus::in8(vga::port::input_status_1) & vga::input_status::vertical_retrace) {
    }
    while (!(bus::in8(vga::port::input_status_1) & vga::input_status::vertical_retrace)) {
    }
}

} // namespace korvel
