#include <korvel/pcx.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/bus.h"
#include "lib/data_file.h"
#include "platform/vga.h"
#include <korvel/bitmap.h>
#include <korvel/error.h>
#include <korvel/gfx.h>

namespace korvel {

namespace {

// A picture file, open for the length of one call. Closing on scope exit keeps
// every path, an early return included, from leaving a file open.
class PcxFile {
  public:
    explicit PcxFile(const char* name) : file_(open(name)) {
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
    // The file's length in bytes.
    long size() {
        seek(0, SEEK_END);
        long length = std::ftell(file_);
        if (length < 0) fatal_error("File I/O error.");
        return length;
    }

  private:
    // A missing name is told as such, before it is read as one.
    static std::FILE* open(const char* name) {
        if (!name) fatal_error("No file name given.");
        return data_file::open_for_reading(name);
    }

    std::FILE* file_;
};

constexpr uint8_t pcx_manufacturer = 0x0A;
constexpr uint8_t pcx_run_length_coded = 1;
constexpr long bits_per_pixel_offset = 3;
constexpr long planes_offset = 65;
constexpr long bytes_per_line_offset = 66;
constexpr long data_offset = 128;
constexpr long palette_size = 768;
constexpr uint8_t palette_marker = 0x0C;
// The marker and the palette behind it end the file.
constexpr long palette_block_size = 1 + palette_size;

constexpr char not_valid_message[] = "File is not valid PCX file.";

// What load_pcx and read_pcx_palette need of a file beyond pcx_info's two
// checks: a picture of one plane of 8-bit pixels whose rows are stored as the
// decoder cuts them, with the 256-colour palette at its end. Any other kind
// (a wrong pixel depth or row length, no palette behind its marker, a file
// cut short) would load as garbage.
struct Picture {
    int32_t width = 0, height = 0;
    long palette_start = 0; // where the marker lies: the pixel data ends before it
};

// Reads the header fields and the palette marker; false when the file is not
// such a picture. The header must be there in full: a file that ends inside it
// is "Unable to read file.", as in pcx_info.
//
// Kept as the reader always had them, because stored pictures rely on them:
// the version byte is not looked at (the palette is known by its marker), the
// window may lie anywhere and its extent is taken in 16 bits, and an odd
// window width gets the row's pad byte as an extra column (the row length
// stored is the width rounded up to even, which is what is checked).
bool read_picture(PcxFile& file, uint8_t planes, Picture& picture) {
    file.seek(bits_per_pixel_offset, SEEK_SET);
    const uint8_t bits_per_pixel = file.byte();
    const uint16_t xmin = file.word();
    const uint16_t ymin = file.word();
    const uint16_t xmax = file.word();
    const uint16_t ymax = file.word();
    file.seek(bytes_per_line_offset, SEEK_SET);
    const uint16_t bytes_per_line = file.word();

    // The window's extent is taken in 16 bits, as the header stores it. The
    // rounding up to even is not: a window 65535 pixels wide gives rows of
    // 65536 bytes, which would wrap to an empty picture in 16 bits (and which
    // no header can state as its row length, so such a file is refused).
    const uint16_t window_width = uint16_t(xmax - xmin + 1);
    const uint16_t window_height = uint16_t(ymax - ymin + 1);
    picture.width = int32_t(window_width) + (window_width & 1);
    picture.height = window_height;
    if (bits_per_pixel != 8 || planes != 1 || bytes_per_line != picture.width) return false;

    const long length = file.size();
    if (length < data_offset + palette_block_size) return false;
    picture.palette_start = length - palette_block_size;
    file.seek(picture.palette_start, SEEK_SET);
    return file.byte() == palette_marker;
}

} // namespace

int32_t pcx_info(const char* name, uint8_t* planes) {
    PcxFile file(name);
    if (file.byte() != pcx_manufacturer) return 0;
    file.byte(); // version
    if (file.byte() != pcx_run_length_coded) return 0;
    file.seek(planes_offset, SEEK_SET);
    const uint8_t count = file.byte();
    if (planes) *planes = count;
    return 1;
}

Bitmap* load_pcx(const char* name) {
    uint8_t planes = 0;
    if (!gfx.pcx_info(name, &planes) || planes != 1) return nullptr;

    PcxFile file(name);
    Picture picture;
    if (!read_picture(file, planes, picture)) return nullptr;

    // Two bytes of data store at most 63 pixels: a header asking for more
    // than the data before the palette can hold is a damaged file, refused
    // before a bitmap of its size is asked of the heap.
    const uint64_t data_bytes = uint64_t(picture.palette_start - data_offset);
    const uint64_t pixel_count = uint64_t(picture.width) * uint64_t(picture.height);
    if (pixel_count > data_bytes / 2 * 63 + data_bytes % 2) return nullptr;

    Bitmap* bitmap = gfx.create_bitmap(picture.width, picture.height);

    // Runs are not confined to rows; a run longer than what is left is cut at
    // the end of the pixels, and nothing after the last byte needed is read.
    // The data must end before the palette's marker: a file whose pixels run
    // into it was cut short.
    file.seek(data_offset, SEEK_SET);
    uint64_t data_left = data_bytes;
    auto next = [&](uint8_t& b) {
        if (data_left == 0) return false;
        --data_left;
        b = file.byte();
        return true;
    };
    uint8_t* out = bitmap->pixels;
    uint64_t left = pixel_count;
    while (left > 0) {
        uint8_t b = 0;
        if (!next(b)) break;
        if ((b & 0xC0) == 0xC0) {
            uint64_t run = b & 0x3F;
            uint8_t value = 0;
            if (!next(value)) break;
            if (run > left) run = left;
            std::memset(out, value, size_t(run));
            out += run;
            left -= run;
        } else {
            *out++ = b;
            --left;
        }
    }
    if (left > 0) {
        gfx.free_bitmap(bitmap);
        return nullptr;
    }
    return bitmap;
}

void read_pcx_palette(const char* name, uint8_t* palette) {
    if (!palette) fatal_error("No palette given.");
    uint8_t planes = 0;
    if (!gfx.pcx_info(name, &planes)) fatal_error(not_valid_message);
    PcxFile file(name);
    Picture picture;
    if (!read_picture(file, planes, picture)) fatal_error(not_valid_message);
    file.seek(-palette_size, SEEK_END);
    for (long i = 0; i < palette_size; ++i) palette[i] = uint8_t(file.byte() >> 2);
}

void set_palette(const uint8_t* palette) {
    if (!palette) fatal_error("No palette given.");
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
