// png_seeds DIR: the stored-frame fuzzer's seed corpus, small 8-bit indexed
// PNG files written by libpng, plain and interlaced, and damaged ones.
#include <csetjmp>
#include <cstdio>

#include <png.h>

#include "fuzz/seed_files.h"

namespace {

using fuzz::Bytes;
using fuzz::cut;

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flush(png_structp) {}

// A picture of `width` x `height` whose pixel (x, y) is (x * 3 + y * 5) %
// `colours`, with a palette of `colours`; empty when libpng cannot write it.
Bytes picture(uint32_t width, uint32_t height, int colours, int bits, bool interlaced) {
    Bytes bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) return {};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, append, flush);
    png_set_IHDR(png, info, width, height, bits, PNG_COLOR_TYPE_PALETTE,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (int i = 0; i < colours; ++i)
        palette.push_back({png_byte(i * 7), png_byte(255 - i), png_byte(i * 13)});
    png_set_PLTE(png, info, palette.data(), colours);
    png_write_info(png, info);
    // Rows of one byte a pixel, packed by libpng to `bits`.
    if (bits < 8) png_set_packing(png);
    const int passes = png_set_interlace_handling(png);
    std::vector<png_byte> row(width);
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) row[x] = png_byte((x * 3 + y * 5) % colours);
            png_write_row(png, row.data());
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_seeds DIRECTORY\n");
        return 2;
    }
    const Bytes plain = picture(12, 9, 200, 8, false);
    const Bytes interlaced = picture(12, 9, 200, 8, true);
    return fuzz::write_seeds("png_seeds", argv[1],
                             {
                                 {"plain", plain},
                                 {"interlaced", interlaced},
                                 {"one_pixel", picture(1, 1, 1, 8, false)},
                                 {"one_pixel_interlaced", picture(1, 1, 2, 8, true)},
                                 {"a_column_interlaced", picture(1, 17, 256, 8, true)},
                                 {"a_row", picture(40, 1, 16, 8, false)},
                                 {"four_bits", picture(8, 8, 16, 4, false)},
                                 {"cut_pixels", cut(plain, plain.size() - 30)},
                                 {"cut_interlaced", cut(interlaced, interlaced.size() - 30)},
                                 {"header_only", cut(plain, 33)},
                             });
}
