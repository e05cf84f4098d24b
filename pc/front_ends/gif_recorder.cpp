#include "pc/front_ends/gif_recorder.h"
#include "pc/front_ends/frame_tap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gif_lib.h>
#include <unistd.h>
#include <vector>

#include "pc/core/exit_sequence.h"
#include "pc/core/stop.h"
#include "pc/devices/vga/dac_colour.h"
#include "pc/front_ends/video_recorder.h"

namespace pc {

namespace {

constexpr Picoseconds ps_per_hundredth = 10'000'000'000;
// The shortest delay GIF viewers honour; shorter ones are shown slower.
constexpr int64_t shortest_delay = 2;
// A GIF delay is a 16-bit count of hundredths.
constexpr int64_t longest_delay = 0xFFFF;
constexpr uint8_t gif_trailer = 0x3B;

int64_t rounded_hundredths(Picoseconds t) {
    return (t + ps_per_hundredth / 2) / ps_per_hundredth;
}

bool same_picture(const Frame& a, const Frame& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
           a.palette == b.palette;
}

struct Rect {
    uint32_t x0, y0, x1, y1; // columns [x0, x1), rows [y0, y1)
};

// The pixels of `now` that differ from `before` in index or in colour, as
// one rectangle; at least one pixel, since a GIF frame has one.
Rect changed_rect(const Frame& before, const Frame& now) {
    const uint32_t w = now.width, h = now.height;
    const bool same_colours = before.palette == now.palette;
    auto colour = [](const Frame& f, uint8_t index) {
        const uint8_t* c = f.palette.data() + size_t(index) * 3;
        return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    };
    Rect r{w, h, 0, 0};
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* a = before.pixels.data() + size_t(y) * w;
        const uint8_t* b = now.pixels.data() + size_t(y) * w;
        if (same_colours && std::memcmp(a, b, w) == 0) continue;
        uint32_t first = w, last = 0;
        for (uint32_t x = 0; x < w; ++x) {
            if (a[x] == b[x] && (same_colours || colour(before, a[x]) == colour(now, b[x])))
                continue;
            first = std::min(first, x);
            last = x;
        }
        if (first == w) continue;
        r.x0 = std::min(r.x0, first);
        r.x1 = std::max(r.x1, last + 1);
        r.y0 = std::min(r.y0, y);
        r.y1 = y + 1;
    }
    if (r.x0 >= r.x1) return {0, 0, 1, 1};
    return r;
}

ColorMapObject* colour_map(const std::array<uint8_t, 768>& palette) {
    GifColorType colours[256];
    for (size_t i = 0; i < 256; ++i) {
        Rgb8 c = dac_entry_rgb8(palette, uint8_t(i));
        colours[i] = {c.red, c.green, c.blue};
    }
    return GifMakeMapObject(256, colours);
}

// Writes all of `data` at `offset`, through short writes.
bool write_all_at(int fd, const void* data, size_t size, int64_t offset) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = pwrite(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        p += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

} // namespace

int write_gif_bytes(GifFileType* gif, const unsigned char* data, int size) {
    auto* self = static_cast<GifRecorder*>(gif->UserData);
    self->bytes_.append(reinterpret_cast<const char*>(data), size_t(size));
    return size;
}

std::unique_ptr<GifRecorder> GifRecorder::start(const std::string& path, std::string& error) {
    WholeFile file;
    if (!file.open(path, error)) return nullptr;
    auto r = std::unique_ptr<GifRecorder>(new GifRecorder(std::move(file)));
    // A recording still open when the process ends is finished then, so
    // that a program that leaves without setting text mode keeps its last
    // frame.
    track_writer(*r);
    return r;
}

GifRecorder::GifRecorder(WholeFile file)
    : path_(file.path()), file_(std::move(file)), fd_(file_.fd()) {}

GifRecorder::~GifRecorder() {
    finish();
}

void GifRecorder::close_file() {
    if (gif_) {
        // The encoder's own trailer goes to the buffer, which is dropped:
        // the file has one already.
        int ignored = 0;
        EGifCloseFile(gif_, &ignored);
        gif_ = nullptr;
    }
    // Without a frame there is no picture to keep: the temporary goes.
    file_.discard();
    fd_ = -1;
    forget_writer(*this);
}

void GifRecorder::finish_at_exit() {
    if (std::string problem = finish(); !problem.empty()) report_lost_output(problem);
}

std::string GifRecorder::fail(const std::string& what, int error) {
    note_lost_output();
    // What a failed write left behind the trailer is cut off again.
    // Should that fail too, readers still stop at the trailer.
    if (renamed_ && fd_ >= 0) {
        int cut = ftruncate(fd_, off_t(trailer_at_ + 1));
        (void)cut;
    }
    close_file();
    return what + " " + path_ + ": " + std::strerror(error) +
           (renamed_ ? "; the recording stops here, with the frames before"
                     : "; the recording stops here, without a frame");
}

std::string GifRecorder::add(const Frame& frame, Picoseconds at, Picoseconds period) {
    if (stopped()) return {};
    // Registers that describe no picture this adapter shows give none.
    if (frame.width == 0 || frame.height == 0) return {};
    const Frame& first = has_canvas_ ? canvas_ : held_;
    if (!empty() && (frame.width != first.width || frame.height != first.height)) {
        // A GIF has one size.
        std::string line = "the picture changed from " + std::to_string(first.width) + " x " +
                           std::to_string(first.height) + " to " + std::to_string(frame.width) +
                           " x " + std::to_string(frame.height) + "; the recording in " + path_ +
                           " ends there";
        std::string problem = finish();
        return problem.empty() ? line : problem;
    }
    if (empty()) origin_ = at;
    end_ = at + period;
    const int64_t t = rounded_hundredths(at - origin_);
    if (!holding_) {
        held_ = frame;
        held_at_ = t;
        holding_ = true;
        return {};
    }
    if (same_picture(frame, held_)) return {};
    if (t - held_at_ < shortest_delay) return {};
    std::string problem = write_frame(held_, t - held_at_);
    held_ = frame;
    held_at_ = t;
    return problem;
}

std::string GifRecorder::finish() {
    if (stopped()) return {};
    std::string problem;
    if (holding_) {
        holding_ = false;
        const int64_t rest = rounded_hundredths(end_ - origin_) - held_at_;
        if (rest >= shortest_delay || last_delay_at_ < 0) {
            problem = write_frame(held_, std::max(shortest_delay, rest));
        } else if (last_delay_ + rest >= 2 * shortest_delay) {
            // Too short to be shown as it is: the frame before gives it
            // time, so that the delays still add up to the run.
            problem = set_last_delay(last_delay_ + rest - shortest_delay);
            if (problem.empty()) problem = write_frame(held_, shortest_delay);
        } else {
            // Nor can the frame before spare any: the last frame is left
            // out, and its time goes to the one before.
            problem = set_last_delay(last_delay_ + rest);
        }
    }
    if (!stopped()) close_file();
    return problem;
}

std::string GifRecorder::set_last_delay(int64_t delay) {
    const uint8_t bytes[2] = {uint8_t(delay), uint8_t(delay >> 8)};
    if (!write_all_at(fd_, bytes, sizeof bytes, last_delay_at_)) return fail("cannot write", errno);
    hundredths_written_ += delay - last_delay_;
    last_delay_ = delay;
    return {};
}

std::string GifRecorder::write_frame(const Frame& frame, int64_t delay) {
    // A picture left standing longer than one delay can say continues in
    // frames of one unchanged pixel.
    while (delay > 0 && !stopped()) {
        int64_t part = std::min(delay, longest_delay);
        std::string problem = encode(frame, uint16_t(part));
        if (problem.empty()) problem = commit();
        if (!problem.empty()) return problem;
        delay -= part;
        last_delay_ = part;
        ++frames_written_;
        hundredths_written_ += part;
        canvas_ = frame;
        has_canvas_ = true;
    }
    return {};
}

std::string GifRecorder::encode(const Frame& frame, uint16_t delay) {
    auto encoder_failed = [&](int code) {
        note_lost_output();
        std::string line = "cannot encode " + path_ + ": " + GifErrorString(code);
        close_file();
        return line;
    };
    if (!gif_) {
        int error = 0;
        gif_ = EGifOpen(this, write_gif_bytes, &error);
        if (!gif_) return encoder_failed(error);
        EGifSetGifVersion(gif_, true);
        global_palette_ = frame.palette;
        ColorMapObject* global = colour_map(global_palette_);
        int ok = EGifPutScreenDesc(gif_, int(frame.width), int(frame.height), 8, 0, global);
        GifFreeMapObject(global);
        if (ok != GIF_OK) return encoder_failed(gif_->Error);
        // Played over and over, as a viewer of recordings expects.
        const unsigned char loop_forever[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
            EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK ||
            EGifPutExtensionBlock(gif_, sizeof loop_forever, loop_forever) != GIF_OK ||
            EGifPutExtensionTrailer(gif_) != GIF_OK)
            return encoder_failed(gif_->Error);
    }
    const Rect r =
        has_canvas_ ? changed_rect(canvas_, frame) : Rect{0, 0, frame.width, frame.height};
    GraphicsControlBlock control{};
    // What the frame does not cover stays as the previous frames left it.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // The delay follows the introducer, the label, the size and the flags.
    delay_in_chunk_ = int64_t(bytes_.size()) + 4;
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) != GIF_OK)
        return encoder_failed(gif_->Error);
    ColorMapObject* local = frame.palette == global_palette_ ? nullptr : colour_map(frame.palette);
    if (!local && gif_->Image.ColorMap) {
        // The encoder drops its copy of the previous frame's local table
        // without freeing it when a frame has none.
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    int ok = EGifPutImageDesc(gif_, int(r.x0), int(r.y0), int(r.x1 - r.x0), int(r.y1 - r.y0), false,
                              local);
    if (local) GifFreeMapObject(local);
    if (ok != GIF_OK) return encoder_failed(gif_->Error);
    std::vector<GifPixelType> row(r.x1 - r.x0);
    for (uint32_t y = r.y0; y < r.y1; ++y) {
        const uint8_t* from = frame.pixels.data() + size_t(y) * frame.width + r.x0;
        std::copy(from, from + row.size(), row.begin());
        if (EGifPutLine(gif_, row.data(), int(row.size())) != GIF_OK)
            return encoder_failed(gif_->Error);
    }
    return {};
}

std::string GifRecorder::commit() {
    if (!renamed_) {
        // The first frame: the whole file in its temporary, then under its
        // name, so that no reader sees it without a frame.
        bytes_.push_back(char(gif_trailer));
        if (!write_all_at(fd_, bytes_.data(), bytes_.size(), 0)) return fail("cannot write", errno);
        if (std::string problem = file_.place(); !problem.empty()) {
            fd_ = -1;
            close_file();
            note_lost_output();
            return problem + "; the recording stops here, without a frame";
        }
        renamed_ = true;
        last_delay_at_ = delay_in_chunk_;
        trailer_at_ = int64_t(bytes_.size()) - 1;
        bytes_.clear();
        return {};
    }
    // The frame goes behind the trailer, with a trailer of its own; only
    // then does the old trailer's byte become the frame's first (one byte,
    // written at once). Until then readers stop at the old trailer.
    const char first = bytes_[0];
    bytes_[0] = char(gif_trailer);
    bytes_.erase(bytes_.begin());
    bytes_.push_back(char(gif_trailer));
    if (!write_all_at(fd_, bytes_.data(), bytes_.size(), trailer_at_ + 1) ||
        !write_all_at(fd_, &first, 1, trailer_at_))
        return fail("cannot write", errno);
    last_delay_at_ = trailer_at_ + delay_in_chunk_;
    trailer_at_ += int64_t(bytes_.size());
    bytes_.clear();
    return {};
}

namespace {

// The front end of a headless recording (or of any front end, the recording
// passing frames on).
class Recording final : public FrameTap {
  public:
    Recording(std::unique_ptr<FrontEnd> shown, std::unique_ptr<GifRecorder> recorder,
              std::vector<FrameRange> frames)
        : FrameTap(std::move(shown)), recorder_(std::move(recorder)) {
        selection_.capture_frames = std::move(frames);
    }

    void text_mode_set() override {
        // The text mode a program starts in is not the end of anything yet.
        if (recorder_ && !recorder_->empty()) end_recording();
        FrameTap::text_mode_set();
    }

  protected:
    bool takes(uint32_t number) const override { return records(number); }
    void take(const Frame& frame) override { record(frame); }

  private:
    bool records(uint32_t number) const {
        return recorder_ && !recorder_->stopped() && selection_.captures(number);
    }
    void record(const Frame& frame) {
        std::string problem =
            recorder_->add(frame, host()->time(), host()->timing().frame_period());
        if (!problem.empty()) std::fprintf(stderr, "korvel: %s\n", problem.c_str());
    }
    void end_recording() {
        if (!recorder_) return;
        std::string problem = recorder_->finish();
        if (!problem.empty()) std::fprintf(stderr, "korvel: %s\n", problem.c_str());
    }

    std::unique_ptr<GifRecorder> recorder_;
    Settings selection_; // only its frame list: which frames are recorded
};

} // namespace

std::unique_ptr<FrontEnd> with_record(std::unique_ptr<FrontEnd> shown, const Settings& s) {
    if (!s.record_path) return shown;
    if (auto format = record_format_of(*s.record_path); format && *format != RecordFormat::gif)
        return with_video_record(std::move(shown), s, *format);
    std::string problem;
    auto recorder = GifRecorder::start(*s.record_path, problem);
    if (!recorder)
        stop_with_setting_error(quoted_setting("KORVEL_RECORD", *s.record_path) +
                                " cannot be written: " + problem);
    return std::make_unique<Recording>(std::move(shown), std::move(recorder), s.capture_frames);
}

} // namespace pc
