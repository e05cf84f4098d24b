/*
 * Decodes a PNG into a PngFile through libpng: header fields, palette, physical size and text
 * first, then the rows. read_png owns the FILE and closes it whether or not decode succeeded, and
 * decode reports its outcome through ok and error.
 */
#include "tests/support/png_file.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

namespace test {

namespace {

void decode(std::FILE* f, PngFile& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        out.error = "libpng could not start";
        return;
    }
    // libpng reports a fatal error by jumping back here, so a failure in the calls below ends in
    // this branch with ok still false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        out.error = "not a readable PNG file";
        return;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count))
        for (int i = 0; i < count; ++i)
            out.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    png_uint_32 px = 0, py = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &px, &py, &unit)) {
        out.has_phys = true;
        out.phys_x = px;
        out.phys_y = py;
        out.phys_unit = unit;
    }
    png_textp text = nullptr;
    int texts = png_get_text(png, info, &text, nullptr);
    // A keyword that occurs twice keeps its last text.
    for (int i = 0; i < texts; ++i) out.text[text[i].key] = text[i].text ? text[i].text : "";
    // Other formats leave pixels empty although ok still becomes true, so check depth and colour
    // type before calling at().
    if (out.bit_depth == 8 && out.colour_type == PNG_COLOR_TYPE_PALETTE) {
        out.pixels.resize(size_t(out.width) * out.height);
        for (uint32_t y = 0; y < out.height; ++y)
            png_read_row(png, out.pixels.data() + size_t(y) * out.width, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    out.ok = true;
}

} // namespace

PngFile read_png(const std::string& path) {
    PngFile out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        out.error = "cannot open " + path;
        return out;
    }
    decode(f, out);
    std::fclose(f);
    return out;
}

} // namespace test
