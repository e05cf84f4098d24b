// Fuzz target: arbitrary bytes as a stored frame, read by korvel-framecheck's
// reader (tools/indexed_png). A picture it takes must be one a frame can be,
// held whole; and written again by libpng, interlaced if it was not and
// plain if it was, it must read back as the same picture: the reader's
// passes over an interlaced file put every pixel where the writer took it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <png.h>

#include "pc/devices/vga/frame.h"
#include "tools/indexed_png.h"

namespace {

int input_fd = -1, again_fd = -1;
std::string input_name, again_name;

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "png_fuzz: %s\n", what.c_str());
    std::abort();
}

void put(int fd, const uint8_t* data, size_t size) {
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
}

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flush(png_structp) {}

// The picture as libpng writes an 8-bit indexed PNG of it.
std::vector<uint8_t> encode(const indexed_png::Picture& p, bool interlaced) {
    std::vector<uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) finding("libpng cannot write the picture again");
    png_set_write_fn(png, &bytes, append, flush);
    // Indexes past the palette are the input's; they are written as read.
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, p.width, p.height, 8, PNG_COLOR_TYPE_PALETTE,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (const auto& c : p.palette) colours.push_back({c.red, c.green, c.blue});
    png_set_PLTE(png, info, colours.data(), int(colours.size()));
    // Nothing to squeeze: the round trip is what counts, and quickly.
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < p.height; ++y)
        rows.push_back(const_cast<png_bytep>(p.pixels.data() + size_t(y) * p.width));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

bool same(const indexed_png::Picture& a, const indexed_png::Picture& b) {
    if (a.width != b.width || a.height != b.height || a.pixels != b.pixels ||
        a.palette.size() != b.palette.size())
        return false;
    for (size_t i = 0; i < a.palette.size(); ++i)
        if (a.palette[i].red != b.palette[i].red || a.palette[i].green != b.palette[i].green ||
            a.palette[i].blue != b.palette[i].blue)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    input_fd = memfd_create("png_fuzz_input", 0);
    again_fd = memfd_create("png_fuzz_again", 0);
    if (input_fd < 0 || again_fd < 0) {
        std::perror("png_fuzz: memfd_create");
        std::exit(1);
    }
    input_name = "/proc/self/fd/" + std::to_string(input_fd);
    again_name = "/proc/self/fd/" + std::to_string(again_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    put(input_fd, data, size);
    indexed_png::Picture picture;
    std::string error;
    if (!indexed_png::read(input_name, picture, error)) {
        if (error.empty() || error.find('\n') != std::string::npos)
            finding("a refusal that is not one line: \"" + error + "\"");
        if (!picture.pixels.empty()) finding("pixels kept from a refused file");
        return 0;
    }
    if (picture.width < 1 || picture.height < 1 || picture.width > pc::largest_frame_width ||
        picture.height > pc::largest_frame_height)
        finding("a picture of " + std::to_string(picture.width) + " x " +
                std::to_string(picture.height));
    if (picture.pixels.size() != size_t(picture.width) * picture.height)
        finding("pixels for another size");
    if (picture.palette.empty() || picture.palette.size() > 256) finding("the palette's size");

    // Whether the input was interlaced: the IHDR's interlace byte, where a
    // file libpng took has it.
    const bool interlaced = size > 28 && data[28] == PNG_INTERLACE_ADAM7;
    const std::vector<uint8_t> again = encode(picture, !interlaced);
    put(again_fd, again.data(), again.size());
    indexed_png::Picture read_again;
    if (!indexed_png::read(again_name, read_again, error)) finding("written again: " + error);
    if (!same(picture, read_again))
        finding(interlaced ? "an interlaced picture reads unlike its plain copy"
                           : "a plain picture reads unlike its interlaced copy");
    return 0;
}
