#include "pc/front_ends/video_recorder.h"
#include "pc/front_ends/frame_tap.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "pc/core/stop.h"
#include "pc/core/whole_file.h"
#include "pc/devices/vga/dac_colour.h"
#include "pc/front_ends/common/sharp_scaler.h"
#include "pc/front_ends/module_loader.h"
#include "pc/front_ends/video/video_module_abi.h"
#include "pc/front_ends/video_timing.h"

namespace pc {

namespace {

// The window's smallest picture is 240 lines: a whole factor multiplies it
// (or a taller mode's own height), as KORVEL_SCALE does the window.
constexpr uint32_t window_lines = 240;
// Frames queued for the encoder before the machine waits for it: enough to
// ride out a slow frame (a key frame) without the window's frames waiting.
constexpr size_t queued_frames = 4;

const ModuleKind video_module{"video",          "libkorvel-video.so",  "KORVEL_VIDEO_MODULE",
                              video_module_abi, video_module_abi_name, video_module_entry};

// The encoders of the video module, loaded at the first video asked for;
// null with why in `error` when there is no module of this build.
const VideoCodecs* video_codecs(std::string& error) {
    auto entry = reinterpret_cast<VideoModuleEntry>(module_entry(video_module, error));
    if (!entry) return nullptr;
    const VideoCodecs* codecs = entry(video_module_abi);
    if (!codecs) error = "the video module is of another build";
    return codecs;
}

uint32_t even(uint32_t v) {
    return std::max<uint32_t>(2, v & ~1u);
}

} // namespace

VideoOptions video_options(const Settings& s, RecordFormat format) {
    VideoOptions o;
    o.format = format;
    o.factor = s.record_factor;
    o.height = s.record_height;
    o.rate = s.record_rate;
    o.wide = s.record_wide && (o.factor || o.height);
    return o;
}

VideoSize video_size(const VideoOptions& o, const Frame& frame) {
    if (!o.factor && !o.height) {
        const uint32_t w = even(frame.width);
        return {w, even(frame.height), 0, w};
    }
    const uint32_t h =
        even(o.height ? *o.height : *o.factor * std::max(window_lines, frame.height));
    const uint32_t picture = even(h * 4 / 3);
    if (!o.wide) return {picture, h, 0, picture};
    const uint32_t w = even(h * 16 / 9);
    return {w, h, (w - picture) / 2, picture};
}

// One frame to encode: the picture, shown for `copies` video frames; `same`
// when it is the picture of the frame before.
struct Job {
    Frame frame;
    uint32_t copies = 1;
    bool same = false;
};

// The file the module's stream goes to.
class FileOutput final : public VideoOutput {
  public:
    explicit FileOutput(WholeFile& file) : file_(file) {}
    bool write(const uint8_t* data, size_t size) override { return file_.write(data, size); }
    int fd() const override { return file_.fd(); }

  private:
    WholeFile& file_;
};

// The encoding side: the file, the module's stream, and the thread that
// feeds it.
struct VideoRecorder::Encoder {
    std::string path;
    VideoOptions options;
    WholeFile file;
    FileOutput output{file};
    const VideoCodecs* codecs = nullptr;
    std::unique_ptr<VideoEncoder> stream;
    VideoSize size;

    SharpScaler scaler;
    Frame before;
    bool has_before = false;
    HostColours colours{};
    std::array<uint8_t, 768> colours_of{};
    bool has_colours = false;

    std::thread worker;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> queue;
    bool closing = false;
    bool busy = false;
    std::atomic<bool> failed{false};
    std::string error;
    std::atomic<uint64_t> frames{0};
    Rational duration{0, 1};

    // The stream and the file's header, at the first frame, when the size
    // and the time base are known.
    std::string open(const Frame& first) {
        size = video_size(options, first);
        VideoStream s;
        s.format = options.format;
        s.width = size.width;
        s.height = size.height;
        s.frame_num = options.rate ? 1 : duration.num;
        s.frame_den = options.rate ? *options.rate : duration.den;
        s.mode_pixels = !options.factor && !options.height;
        stream = codecs->encoder();
        return stream->open(s, output, path);
    }

    // The picture of `frame`, as the window scales it; only what changed
    // since the frame before is drawn.
    std::string draw(const Frame& frame) {
        size_t stride = 0;
        uint32_t* picture = stream->picture(stride);
        if (!picture) return "out of memory";
        if (!has_colours || colours_of != frame.palette) {
            colours = host_colours(frame.palette, xrgb_order);
            colours_of = frame.palette;
            has_colours = true;
            has_before = false; // every pixel may take another colour
        }
        scaler.draw(frame, colours, picture + size.picture_x, stride, size.picture_width,
                    size.height, has_before ? &before : nullptr);
        before = frame;
        has_before = true;
        return stream->drawn();
    }

    std::string encode(const Job& job) {
        if (!stream) {
            if (std::string problem = open(job.frame); !problem.empty()) return problem;
        }
        if (!job.same || !has_before) {
            if (std::string problem = draw(job.frame); !problem.empty()) return problem;
        }
        for (uint32_t i = 0; i < job.copies; ++i) {
            if (std::string problem = stream->send(); !problem.empty()) return problem;
            frames.fetch_add(1, std::memory_order_relaxed);
        }
        return {};
    }

    void run() {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            changed.wait(held, [&] { return closing || !queue.empty(); });
            if (queue.empty()) return;
            Job job = std::move(queue.front());
            queue.pop_front();
            busy = true;
            held.unlock();
            changed.notify_all();
            std::string problem = encode(job);
            held.lock();
            busy = false;
            if (!problem.empty()) {
                error = problem;
                failed = true;
                queue.clear();
                changed.notify_all();
                return;
            }
            changed.notify_all();
        }
    }

    void push(Job job) {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return failed || queue.size() < queued_frames; });
        if (failed) return;
        queue.push_back(std::move(job));
        changed.notify_all();
    }

    // Ends the thread, then the stream and the file. Empty, or why no file.
    std::string close() {
        {
            std::lock_guard<std::mutex> held(lock);
            closing = true;
        }
        changed.notify_all();
        if (worker.joinable()) worker.join();
        std::string problem = error;
        if (problem.empty() && stream) {
            problem = stream->finish();
            if (problem.empty()) problem = file.place();
        }
        if (!problem.empty()) file.discard();
        stream.reset();
        // Without a frame there is no video: the temporary goes.
        file.discard();
        return problem;
    }
};

std::unique_ptr<VideoRecorder> VideoRecorder::start(const std::string& path, const VideoOptions& o,
                                                    std::string& error) {
    const VideoCodecs* codecs = video_codecs(error);
    if (!codecs) return nullptr;
    if (std::string problem = codecs->problem(o.format); !problem.empty()) {
        error = problem;
        return nullptr;
    }
    auto e = std::make_unique<Encoder>();
    if (!e->file.open(path, error)) return nullptr;
    e->path = path;
    e->options = o;
    e->codecs = codecs;
    auto r = std::unique_ptr<VideoRecorder>(new VideoRecorder(path, o, std::move(e)));
    track_writer(*r);
    return r;
}

VideoRecorder::VideoRecorder(std::string path, const VideoOptions& o, std::unique_ptr<Encoder> e)
    : path_(std::move(path)), options_(o), encoder_(std::move(e)) {}

VideoRecorder::~VideoRecorder() {
    finish();
}

bool VideoRecorder::stopped() const {
    return finished_ || encoder_->failed;
}

uint64_t VideoRecorder::frames_written() const {
    return encoder_->frames.load(std::memory_order_relaxed);
}

double VideoRecorder::seconds_written() const {
    const Rational d = options_.rate ? Rational{1, *options_.rate} : encoder_->duration;
    return double(frames_written()) * double(d.num) / double(d.den);
}

void VideoRecorder::finish_at_exit() {
    if (std::string problem = finish(); !problem.empty()) report_lost_output(problem);
}

std::string VideoRecorder::finish() {
    if (finished_) return {};
    finished_ = true;
    forget_writer(*this);
    std::string problem = encoder_->close();
    if (!problem.empty()) {
        note_lost_output();
        return problem + "; the recording stops here, and leaves no file";
    }
    return {};
}

std::string VideoRecorder::add(const Frame& frame, const CrtcTiming& timing) {
    if (stopped()) {
        if (!finished_ && encoder_->failed) return finish();
        return {};
    }
    // Registers that describe no picture this adapter shows give none.
    if (frame.width == 0 || frame.height == 0) return {};
    const Rational duration = frame_duration(timing);
    if (duration.num == 0) return {};
    std::string said;
    if (frames_added_ == 0) {
        first_number_ = frame.number;
        first_width_ = frame.width;
        first_height_ = frame.height;
        first_timing_ = timing;
        encoder_->duration = duration;
        encoder_->worker = std::thread([e = encoder_.get()] { e->run(); });
        if (options_.rate) {
            retiming_.emplace(duration, *options_.rate);
            said = "KORVEL_RECORD_RATE=" + std::to_string(*options_.rate) + ": " +
                   retiming_->describe();
        }
    } else if (frame.width != first_width_ || frame.height != first_height_ ||
               !(duration == encoder_->duration)) {
        // A video has one size and one time base.
        char line[160];
        std::snprintf(line, sizeof line,
                      "the picture changed from %u x %u at %.3f Hz to %u x %u at %.3f Hz",
                      first_width_, first_height_, first_timing_.refresh_hz(), frame.width,
                      frame.height, timing.refresh_hz());
        std::string problem = finish();
        return problem.empty() ? std::string(line) + "; the video " + path_ + " ends there"
                               : problem;
    } else if (frame.number <= last_number_) {
        return {};
    }
    // Frames the machine showed but did not hand over (none, as a rule)
    // keep the picture before on show, so that time runs on evenly.
    const uint64_t index = frame.number - first_number_;
    const bool same =
        frames_added_ > 0 && frame.pixels == held_.pixels && frame.palette == held_.palette;
    for (uint64_t missing = frames_added_ ? last_number_ - first_number_ + 1 : index;
         missing < index; ++missing)
        push_copies(held_, retiming_ ? retiming_->frames_for(missing) : 1, true);
    push_copies(frame, retiming_ ? retiming_->frames_for(index) : 1, same);
    if (!same || frames_added_ == 0) held_ = frame;
    last_number_ = frame.number;
    ++frames_added_;
    if (encoder_->failed) {
        std::string problem = finish();
        return problem;
    }
    return said;
}

void VideoRecorder::push_copies(const Frame& frame, uint32_t copies, bool same) {
    if (copies == 0) return;
    Job job;
    job.copies = copies;
    job.same = same;
    // The picture of a frame like the one before is not needed again.
    if (!same) job.frame = frame;
    encoder_->push(std::move(job));
}

namespace {

class VideoRecording final : public FrameTap {
  public:
    VideoRecording(std::unique_ptr<FrontEnd> shown, std::unique_ptr<VideoRecorder> recorder,
                   std::vector<FrameRange> frames)
        : FrameTap(std::move(shown)), recorder_(std::move(recorder)) {
        selection_.capture_frames = std::move(frames);
    }

    void text_mode_set() override {
        // The text mode a program starts in is not the end of anything yet.
        if (recorder_ && !recorder_->empty()) say(recorder_->finish());
        FrameTap::text_mode_set();
    }

  protected:
    bool takes(uint32_t number) const override {
        return recorder_ && !recorder_->stopped() && selection_.captures(number);
    }
    void take(const Frame& frame) override { say(recorder_->add(frame, host()->timing())); }

  private:
    static void say(const std::string& line) {
        if (!line.empty()) std::fprintf(stderr, "korvel: %s\n", line.c_str());
    }

    std::unique_ptr<VideoRecorder> recorder_;
    Settings selection_; // only its frame list: which frames are recorded
};

} // namespace

std::unique_ptr<FrontEnd> with_video_record(std::unique_ptr<FrontEnd> shown, const Settings& s,
                                            RecordFormat format) {
    std::string problem;
    auto recorder = VideoRecorder::start(*s.record_path, video_options(s, format), problem);
    if (!recorder)
        stop_with_setting_error("KORVEL_RECORD=\"" + *s.record_path +
                                "\" cannot be written: " + problem);
    return std::make_unique<VideoRecording>(std::move(shown), std::move(recorder),
                                            s.capture_frames);
}

} // namespace pc
