// pcx_seeds DIR: the fuzzer's seed corpus, small PCX files whole and damaged,
// so that fuzzing starts from every path the reader has.
#include <cstdio>

#include "fuzz/seed_files.h"
#include "tools/pcx_writer.h"

namespace {

using fuzz::Bytes;
using fuzz::cut;

// Pixel values come through a plain function pointer, so the lambdas passed in must not capture
// anything.
pcx_writer::Picture picture(int32_t width, int32_t height, uint8_t (*pixel)(int32_t, int32_t)) {
    pcx_writer::Picture p;
    p.width = width;
    p.height = height;
    // Rows are the outer loop, which puts pixel (x, y) at index y * width + x.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) p.pixels.push_back(pixel(x, y));
    // The product wraps at 256: entry 20 is 260, stored as 4.
    for (size_t i = 0; i < p.palette.size(); ++i) p.palette[i] = uint8_t(i * 13);
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pcx_seeds DIRECTORY\n");
        return 2;
    }
    Bytes even =
        pcx_writer::encode(picture(4, 2, [](int32_t x, int32_t y) { return uint8_t(x + 4 * y); }));
    // Values from 0xC0 up look like run counts in PCX data, so even a lone one has to be written
    // as a run.
    Bytes odd = pcx_writer::encode(
        picture(3, 3, [](int32_t x, int32_t y) { return uint8_t(0xC0 + x * y); }));
    // A PCX run holds at most 63 pixels, so the 66 equal ones opening each row need two.
    Bytes runs = pcx_writer::encode(
        picture(70, 3, [](int32_t x, int32_t y) { return uint8_t(x < 66 ? 0xFF - y : x); }));
    Bytes rings = pcx_writer::encode(picture(40, 30, [](int32_t x, int32_t y) {
        int32_t dx = x - 20, dy = y - 15;
        return uint8_t((dx * dx + dy * dy) / 9 % 7 * 37);
    }));
    // A copy whose header alone changes: byte 65 claims three planes over one plane of data.
    Bytes planar = even;
    planar[65] = 3;
    Bytes foreign = even;
    // A PCX file starts with 0x0A.
    foreign[0] = 0x0B;
    // The header fields and the palette marker a picture is refused for.
    Bytes four_bits = even;
    four_bits[3] = 4;
    Bytes long_rows = even;
    // Bytes per row, low byte first: 6 for a picture 4 wide.
    long_rows[66] = 6;
    Bytes no_marker = rings;
    // The marker sits just before the 768 palette bytes that end the file.
    no_marker[no_marker.size() - 769] = 0;
    // The header and 7 bytes of data for 8 pixels, so the last pixel is sought in the palette
    // block appended below.
    Bytes short_data = cut(even, 128 + 7);
    Bytes palette = pcx_writer::palette_block({});
    short_data.insert(short_data.end(), palette.begin(), palette.end());

    return fuzz::write_seeds("pcx_seeds", argv[1],
                             {
                                 {"even", even},
                                 {"odd", odd},
                                 {"runs", runs},
                                 {"rings", rings},
                                 {"three_planes", planar},
                                 {"foreign", foreign},
                                 {"cut_header", cut(even, 40)},
                                 {"cut_data", cut(rings, 200)},
                                 {"no_palette", cut(runs, runs.size() - 769)},
                                 {"four_bits", four_bits},
                                 {"long_rows", long_rows},
                                 {"no_marker", no_marker},
                                 {"pixels_into_the_palette", short_data},
                             });
}
