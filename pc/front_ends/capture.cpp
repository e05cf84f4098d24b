#include "pc/front_ends/capture.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/core/stop.h"
#include "pc/devices/vga/dac_colour.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {

struct PngError {
    std::jmp_buf jump;
    char message[256] = {};
};

void on_png_error(png_structp png, png_const_charp message) {
    auto* e = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", message);
    std::longjmp(e->jump, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so this frame holds nothing that needs
// destroying; the caller owns the file.
bool encode_png(std::FILE* file, const Frame& frame, PngError& error) {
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
    png_init_io(png, file);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (size_t i = 0; i < 256; ++i) {
        Rgb8 c = dac_entry_rgb8(frame.palette, uint8_t(i));
        palette[i] = {c.red, c.green, c.blue};
    }
    png_set_PLTE(png, info, palette, 256);
    auto [x_ppu, y_ppu] = pixels_per_unit_4_3(frame.width, frame.height);
    png_set_pHYs(png, info, x_ppu, y_ppu, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (uint32_t y = 0; y < frame.height; ++y)
        png_write_row(png, frame.pixels.data() + size_t(y) * frame.width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

class Capture final : public FrontEnd {
  public:
    Capture(std::unique_ptr<FrontEnd> shown, std::string dir, std::vector<FrameRange> frames)
        : shown_(std::move(shown)), dir_(std::move(dir)) {
        selection_.capture_frames = std::move(frames);
    }

    void graphics_mode_started(Machine& m) override { shown_->graphics_mode_started(m); }
    void text_mode_set(Machine& m) override { shown_->text_mode_set(m); }
    bool wants_frame(uint32_t number) const override {
        return selection_.captures(number) || shown_->wants_frame(number);
    }
    void present(Machine& m, const Frame& frame) override {
        if (selection_.captures(frame.number)) write(m, frame);
        if (shown_->wants_frame(frame.number)) shown_->present(m, frame);
    }
    void present_same(Machine& m, const Frame& frame) override {
        // Every selected frame is written, changed or not.
        if (selection_.captures(frame.number)) write(m, frame);
        if (shown_->wants_frame(frame.number)) shown_->present_same(m, frame);
    }
    void poll(Machine& m) override { shown_->poll(m); }
    void wait_until(Machine& m, std::chrono::steady_clock::time_point until) override {
        shown_->wait_until(m, until);
    }

  private:
    void write(Machine& m, const Frame& frame) const {
        // Registers that describe no picture this adapter shows give no file.
        if (frame.width == 0 || frame.height == 0) return;
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06u.png", frame.number);
        std::string problem = write_frame_png(dir_ + "/" + name, frame);
        if (problem.empty()) return;
        // A lost frame must not go unnoticed: the recording is incomplete.
        m.audit_at_exit = false;
        stop_with_setting_error("KORVEL_CAPTURE: " + problem);
    }

    std::unique_ptr<FrontEnd> shown_;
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

std::string write_frame_png(const std::string& path, const Frame& frame) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return "cannot create " + path + ": " + std::strerror(errno);
    PngError error;
    bool encoded = encode_png(file, frame, error);
    bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    int saved = errno;
    bool closed = std::fclose(file) == 0;
    if (!encoded) return "cannot write " + path + ": " + error.message;
    if (!flushed || !closed) return "cannot write " + path + ": " + std::strerror(saved);
    return {};
}

std::string capture_dir_problem(const std::string& dir) {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "not a directory";
    // Asking for permission is not enough (a root user, a read-only mount):
    // create a file and take it away again.
    std::string probe = dir + "/.korvel_capture_probe_" + std::to_string(getpid());
    std::FILE* f = std::fopen(probe.c_str(), "wb");
    if (!f) return std::strerror(errno);
    std::fclose(f);
    std::remove(probe.c_str());
    return {};
}

std::unique_ptr<FrontEnd> with_capture(std::unique_ptr<FrontEnd> shown, const Settings& s) {
    if (!s.capture_dir) return shown;
    std::string problem = capture_dir_problem(*s.capture_dir);
    if (!problem.empty()) {
        stop_with_setting_error("KORVEL_CAPTURE=\"" + *s.capture_dir +
                                "\" cannot be written: " + problem);
    }
    return std::make_unique<Capture>(std::move(shown), *s.capture_dir, s.capture_frames);
}

} // namespace pc
