#include "pc/front_ends/capture.h"
#include "pc/front_ends/frame_tap.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/core/exit_sequence.h"
#include "pc/core/stop.h"
#include "pc/core/whole_file.h"
#include "pc/devices/vga/dac_colour.h"

namespace pc {

namespace {

struct PngError {
    std::jmp_buf jump;
    char message[256] = {};
    std::string* bytes = nullptr;
};

// The picture is made in memory and written in one piece: the file's own
// write then tells a failure by the system's reason (a full disk).
void write_png_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* e = static_cast<PngError*>(png_get_error_ptr(png));
    e->bytes->append(reinterpret_cast<const char*>(data), length);
}

void flush_png_bytes(png_structp) {}

void on_png_error(png_structp png, png_const_charp message) {
    auto* e = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", message);
    std::longjmp(e->jump, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

struct IndexedPicture {
    uint32_t width, height;
    const uint8_t* pixels;
    const std::array<uint8_t, 768>& palette;
    std::optional<std::pair<uint32_t, uint32_t>> pixels_per_unit;
    const PngText& text;
};

// libpng reports errors by longjmp, so this frame holds nothing that needs
// destroying; the caller owns the bytes.
bool encode_png(std::string& bytes, const IndexedPicture& picture, PngError& error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(error.message, sizeof error.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(error.message, sizeof error.message, "out of memory");
        return false;
    }
    if (setjmp(error.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    error.bytes = &bytes;
    png_set_write_fn(png, &error, write_png_bytes, flush_png_bytes);
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (size_t i = 0; i < 256; ++i) {
        Rgb8 c = dac_entry_rgb8(picture.palette, uint8_t(i));
        palette[i] = {c.red, c.green, c.blue};
    }
    png_set_PLTE(png, info, palette, 256);
    if (picture.pixels_per_unit)
        png_set_pHYs(png, info, picture.pixels_per_unit->first, picture.pixels_per_unit->second,
                     PNG_RESOLUTION_UNKNOWN);
    // A plain array: a longjmp out of here must leave nothing to destroy.
    png_text chunks[max_png_text_chunks] = {};
    const size_t count = std::min(picture.text.size(), max_png_text_chunks);
    for (size_t i = 0; i < count; ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<char*>(picture.text[i].first.c_str());
        chunks[i].text = const_cast<char*>(picture.text[i].second.c_str());
    }
    if (count > 0) png_set_text(png, info, chunks, int(count));
    png_write_info(png, info);
    for (uint32_t y = 0; y < picture.height; ++y)
        png_write_row(png, picture.pixels + size_t(y) * picture.width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

class Capture final : public FrameTap {
  public:
    Capture(std::unique_ptr<FrontEnd> shown, std::string dir, std::vector<FrameRange> frames)
        : FrameTap(std::move(shown)), dir_(std::move(dir)) {
        selection_.capture_frames = std::move(frames);
    }

  protected:
    bool takes(uint32_t number) const override { return selection_.captures(number); }
    void take(const Frame& frame) override { write(frame); }

  private:
    void write(const Frame& frame) const {
        // Registers that describe no picture this adapter shows give no file.
        if (frame.width == 0 || frame.height == 0) return;
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06u.png", frame.number);
        std::string problem = write_frame_png(dir_ + "/" + name, frame);
        if (problem.empty()) return;
        // A lost frame must not go unnoticed: the capture is incomplete.
        stop_run("KORVEL_CAPTURE: " + problem, lost_output_status);
    }

    std::string dir_;
    Settings selection_; // only its frame list: which frames are captured
};

} // namespace

std::pair<uint32_t, uint32_t> pixels_per_unit_4_3(uint32_t width, uint32_t height) {
    // A pixel is 4 / width wide and 3 / height tall, so the pixels per unit
    // go as width / 4 to height / 3, that is 3 x width to 4 x height.
    uint64_t x = uint64_t(width) * 3, y = uint64_t(height) * 4;
    if (x == 0 || y == 0) return {1, 1};
    uint64_t g = std::gcd(x, y);
    return {uint32_t(x / g), uint32_t(y / g)};
}

std::string write_frame_png(const std::string& path, const Frame& frame, const PngText& text) {
    return write_indexed_png(path, frame.width, frame.height, frame.pixels.data(), frame.palette,
                             pixels_per_unit_4_3(frame.width, frame.height), text);
}

std::string indexed_png_bytes(std::string& bytes, uint32_t width, uint32_t height,
                              const uint8_t* pixels, const std::array<uint8_t, 768>& palette,
                              std::optional<std::pair<uint32_t, uint32_t>> pixels_per_unit,
                              const PngText& text) {
    bytes.clear();
    PngError error;
    if (!encode_png(bytes, IndexedPicture{width, height, pixels, palette, pixels_per_unit, text},
                    error))
        return error.message;
    return {};
}

// A WholeFile: a run stopped, killed or out of room mid-frame leaves no
// cut-off picture under a frame's name, and no temporary of its own.
std::string write_indexed_png(const std::string& path, uint32_t width, uint32_t height,
                              const uint8_t* pixels, const std::array<uint8_t, 768>& palette,
                              std::optional<std::pair<uint32_t, uint32_t>> pixels_per_unit,
                              const PngText& text) {
    std::string bytes;
    if (std::string problem =
            indexed_png_bytes(bytes, width, height, pixels, palette, pixels_per_unit, text);
        !problem.empty())
        return "cannot write " + path + ": " + problem;
    WholeFile file;
    std::string problem;
    if (!file.open(path, problem)) return problem;
    if (!file.write(bytes.data(), bytes.size()))
        return "cannot write " + path + ": " + std::strerror(errno);
    return file.place();
}

std::unique_ptr<FrontEnd> with_capture(std::unique_ptr<FrontEnd> shown, const Settings& s) {
    if (!s.capture_dir) return shown;
    return std::make_unique<Capture>(std::move(shown), *s.capture_dir, s.capture_frames);
}

} // namespace pc
