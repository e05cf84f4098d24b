#include "tools/indexed_png.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/devices/vga/frame.h"

namespace indexed_png {

namespace {

// What libpng said when it gave up, kept for the error line.
struct Context {
    char message[256] = "";
};

void on_error(png_structp png, png_const_charp message) {
    auto* context = static_cast<Context*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", message);
    png_longjmp(png, 1);
}

// A picture libpng reads with a warning (an unknown chunk's bad CRC, say) is
// still the picture; the warning would only be a second line.
void on_warning(png_structp, png_const_charp) {}

// One step of libpng behind its own setjmp, so that no local of the function
// that called setjmp changes after it: libpng's longjmp comes back here.
template <typename Step> bool guarded(png_structp png, Step&& step) {
    if (setjmp(png_jmpbuf(png))) return false;
    step();
    return true;
}

// The file open for reading, or null and why. A pipe or a FIFO would block
// the open until a writer came; O_NONBLOCK opens it at once, and fstat then
// tells it from a regular file.
std::FILE* open_regular(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + " is not a regular file";
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        ::close(fd);
    }
    return file;
}

} // namespace

bool read(const std::string& path, Picture& out, std::string& error) {
    out = Picture{};
    std::FILE* file = open_regular(path, error);
    if (!file) return false;
    Context context;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    auto done = [&](bool ok) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return ok;
    };
    auto unreadable = [&] {
        error = path + " is not a readable PNG file: " + context.message;
        out = Picture{};
        return done(false);
    };
    if (!info) {
        error = "libpng could not start";
        return done(false);
    }
    // libpng's own limit on the size is larger than any frame and would
    // say less; the size is checked below instead.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    if (!guarded(png, [&] {
            png_init_io(png, file);
            png_read_info(png, info);
        }))
        return unreadable();

    const uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width > pc::largest_frame_width || height > pc::largest_frame_height) {
        error = path + " is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels, more than a VGA frame can be (" +
                std::to_string(pc::largest_frame_width) + " x " +
                std::to_string(pc::largest_frame_height) + ")";
        return done(false);
    }
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_bit_depth(png, info) != 8 ||
        png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        !png_get_PLTE(png, info, &colours, &count)) {
        error = path + " is not an 8-bit indexed PNG file";
        return done(false);
    }
    out.width = width;
    out.height = height;
    for (int i = 0; i < count; ++i)
        out.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
    out.pixels.resize(size_t(width) * height);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = out.pixels.data() + size_t(y) * width;
    // An interlaced picture comes in seven passes over the rows; libpng
    // puts each pass's pixels in their places when it is told to.
    if (!guarded(png, [&] {
            png_set_interlace_handling(png);
            png_read_update_info(png, info);
            png_read_image(png, rows.data());
        }))
        return unreadable();
    return done(true);
}

} // namespace indexed_png
