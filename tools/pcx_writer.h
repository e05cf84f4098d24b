// Writes PCX pictures of the one kind the library reads: one plane, one byte
// per pixel, run-length coded, each row padded to an even length, and the
// 256-colour palette at the end behind a 0x0C marker. The wallpaper maker,
// the fuzzer's seeds and the tests' fixtures all come from here; the header
// and the pieces are open so that a test can build a damaged file as well.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pcx_writer {

using Palette = std::array<uint8_t, 768>; // red, green, blue per entry, 0..255

struct Picture {
    int32_t width = 0;           // 1..65536
    int32_t height = 0;          // 1..65536
    std::vector<uint8_t> pixels; // width * height colour indexes, rows top to bottom
    Palette palette{};
    uint8_t pad = 0; // the byte that fills out a row of odd width
};

// The header fields a reader looks at; the rest of the 128 bytes are zero
// apart from a resolution of 72 dpi.
struct Header {
    uint8_t manufacturer = 0x0A;
    uint8_t version = 5;
    uint8_t encoding = 1;
    uint8_t bits_per_pixel = 8;
    uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    uint8_t planes = 1;
    uint16_t bytes_per_line = 0;
};

// The header of a width x height picture: window 0..width-1 by 0..height-1,
// rows padded to an even length.
Header header_for(int32_t width, int32_t height);
// The 128 header bytes.
std::vector<uint8_t> header_bytes(const Header& header);
// Run-length codes n bytes onto out: runs of up to 63, and a single byte
// with both top bits set as a run of one, since it would read as a run.
void append_run_length(std::vector<uint8_t>& out, const uint8_t* bytes, size_t n);
// The coded pixel data, row by row, each odd row followed by the pad byte.
std::vector<uint8_t> pixel_data(const Picture& picture);
// 0x0C and the 768 palette bytes.
std::vector<uint8_t> palette_block(const Palette& palette);
// The whole file.
std::vector<uint8_t> encode(const Picture& picture);

// Writes bytes to path, whole or not at all (output_file::write); false, with
// errno set, when that fails.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace pcx_writer
