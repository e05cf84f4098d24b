// Files for the bulge tests: wallpapers drawn with our PCX writer, with what
// the program's tiled wallpaper must look like when it has read one, and a
// damaged trig.dat.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/pcx_writer.h"

namespace bulge_test {

// "bulge_wp.NNN".
inline std::string wallpaper_file(int number) {
    char name[24];
    std::snprintf(name, sizeof name, "bulge_wp.%03d", number);
    return name;
}

// A colour for every pixel of a picture that no shift, transposition or
// repetition of the picture reproduces: a pixel taken from the wrong place
// shows.
inline uint8_t pattern(int32_t x, int32_t y) {
    return uint8_t(x * 7 + y * 31 + x * y / 5);
}

// A palette told apart by `seed`, with components that are whole steps of the
// DAC's 6-bit scale, so they come back from it unchanged.
inline pcx_writer::Palette palette(int seed) {
    pcx_writer::Palette p{};
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t((i * 5 + size_t(seed) * 12) % 64 * 4);
    return p;
}

// The palette as the program sets it: the file's components shifted to 6 bits.
inline std::array<uint8_t, 768> dac_palette(int seed) {
    pcx_writer::Palette file = palette(seed);
    std::array<uint8_t, 768> p{};
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(file[i] >> 2);
    return p;
}

// A width x height picture of the pattern (width even, so that the picture is
// exactly as wide as the bitmap it loads into).
inline pcx_writer::Picture patterned(int32_t width, int32_t height, int seed = 0) {
    pcx_writer::Picture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p.pixels[size_t(y) * size_t(width) + size_t(x)] = pattern(x, y);
    p.palette = palette(seed);
    return p;
}

// A small picture all of one colour.
inline pcx_writer::Picture plain(uint8_t colour, int seed = 0) {
    pcx_writer::Picture p;
    p.width = 2;
    p.height = 2;
    p.pixels.assign(4, colour);
    p.palette = palette(seed);
    return p;
}

inline std::string write_wallpaper(const test::TempDir& dir, int number,
                                   const pcx_writer::Picture& picture) {
    return dir.write(wallpaper_file(number), pcx_writer::encode(picture));
}

// Pixel (x, y) of the screen-sized wallpaper tiled from `picture`.
inline uint8_t tiled(const pcx_writer::Picture& picture, int32_t x, int32_t y) {
    return picture
        .pixels[size_t(y % picture.height) * size_t(picture.width) + size_t(x % picture.width)];
}

// A 720-record trig.dat whose sines alternate between +s and -s (30 fraction
// bits) and whose cosines are 0: the fixed-point lens then meets denominators
// that are negative or too small.
inline std::vector<uint8_t> alternating_sines(int32_t s) {
    std::vector<uint8_t> b;
    auto put = [&](int32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    };
    put(720);
    for (int k = 0; k < 720; ++k) {
        put(k % 2 ? int32_t(-int64_t(s)) : s);
        put(0);
    }
    return b;
}

} // namespace bulge_test
