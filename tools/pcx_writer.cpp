/*
 * Turns a palette-indexed picture into the bytes of a PCX file and stores them. encode joins three
 * parts in a fixed order: 128-byte header, run-length coded rows, palette block. All of it is
 * built in memory, and write_file is a separate step that takes finished bytes.
 */
#include "tools/pcx_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "tools/output_file.h"

namespace pcx_writer {

namespace {

void put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

} // namespace

Header header_for(int32_t width, int32_t height) {
    // Limits are inclusive: width 77 gives xmax 76, with bytes_per_line rounded up to 78. A size
    // of 0 would wrap to 65535.
    Header h;
    h.xmax = uint16_t(width - 1);
    h.ymax = uint16_t(height - 1);
    h.bytes_per_line = uint16_t(width + (width & 1));
    return h;
}

std::vector<uint8_t> header_bytes(const Header& header) {
    std::vector<uint8_t> out(128, 0);
    out[0] = header.manufacturer;
    out[1] = header.version;
    out[2] = header.encoding;
    out[3] = header.bits_per_pixel;
    put16(out, 4, header.xmin);
    put16(out, 6, header.ymin);
    put16(out, 8, header.xmax);
    put16(out, 10, header.ymax);
    put16(out, 12, 72);
    put16(out, 14, 72);
    out[65] = header.planes;
    put16(out, 66, header.bytes_per_line);
    put16(out, 68, 1); // the palette is colour
    return out;
}

void append_run_length(std::vector<uint8_t>& out, const uint8_t* bytes, size_t n) {
    size_t i = 0;
    while (i < n) {
        uint8_t v = bytes[i];
        // The count has six bits, so 70 bytes of value 5 become 0xFF 5, 0xC7 5.
        size_t run = 1;
        while (i + run < n && run < 63 && bytes[i + run] == v) ++run;
        // A byte with both top bits set would read back as a count, so even a lone 0xC1 becomes
        // 0xC1 0xC1.
        if (run == 1 && (v & 0xC0) != 0xC0) {
            out.push_back(v);
        } else {
            out.push_back(uint8_t(0xC0 | run));
            out.push_back(v);
        }
        i += run;
    }
}

std::vector<uint8_t> pixel_data(const Picture& picture) {
    std::vector<uint8_t> out;
    size_t width = size_t(picture.width);
    // Rows overwrite only the first width bytes, so an odd width keeps pad at the end.
    std::vector<uint8_t> row(width + (width & 1), picture.pad);
    for (int32_t y = 0; y < picture.height; ++y) {
        std::copy_n(picture.pixels.begin() + ptrdiff_t(size_t(y) * width), width, row.begin());
        // Coding each row separately stops runs from crossing rows.
        append_run_length(out, row.data(), row.size());
    }
    return out;
}

std::vector<uint8_t> palette_block(const Palette& palette) {
    std::vector<uint8_t> out;
    out.reserve(769);
    // Readers look for this marker 769 bytes before the file's end, so nothing may follow the
    // palette.
    out.push_back(0x0C);
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

std::vector<uint8_t> encode(const Picture& picture) {
    std::vector<uint8_t> out = header_bytes(header_for(picture.width, picture.height));
    std::vector<uint8_t> data = pixel_data(picture);
    out.insert(out.end(), data.begin(), data.end());
    std::vector<uint8_t> palette = palette_block(picture.palette);
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int error = output_file::write(path, bytes.data(), bytes.size());
    // Callers read the cause from errno, which is 0 after success.
    errno = error;
    return error == 0;
}

} // namespace pcx_writer
