#include "pc/front_ends/video_recorder.h"
#include "pc/front_ends/frame_tap.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "pc/core/stop.h"
#include "pc/core/whole_file.h"
#include "pc/devices/vga/dac_colour.h"
#include "pc/front_ends/common/sharp_scaler.h"
#include "pc/front_ends/video_timing.h"

namespace pc {

namespace {

// The window's smallest picture is 240 lines: a whole factor multiplies it
// (or a taller mode's own height), as KORVEL_SCALE does the window.
constexpr uint32_t window_lines = 240;
// Frames queued for the encoder before the machine waits for it: enough to
// ride out a slow frame (a key frame) without the window's frames waiting.
constexpr size_t queued_frames = 4;

struct Codec {
    const char* encoder;
    const char* muxer;
    AVPixelFormat pixels;
};

Codec codec_of(RecordFormat f) {
    switch (f) {
    case RecordFormat::mp4: return {"libx264", "mp4", AV_PIX_FMT_YUV420P};
    case RecordFormat::webm: return {"libvpx-vp9", "webm", AV_PIX_FMT_YUV420P};
    default: return {"ffv1", "matroska", AV_PIX_FMT_BGR0};
    }
}

std::string av_problem(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The slices of an FFV1 frame for `cores` threads: the fewest of the counts
// its encoder makes of a frame (2 x 2, 2 x 3, 3 x 3, ...) that give each core
// one, at most 24.
int ffv1_slices(int cores) {
    for (int n : {4, 6, 9, 12, 16, 20, 24})
        if (n >= cores) return n;
    return 24;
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

std::string video_codec_problem(RecordFormat format) {
    const Codec c = codec_of(format);
    if (!avcodec_find_encoder_by_name(c.encoder))
        return std::string("the installed libavcodec has no ") + c.encoder + " encoder";
    if (!av_guess_format(c.muxer, nullptr, nullptr))
        return std::string("the installed libavformat has no ") + c.muxer + " muxer";
    return {};
}

// One frame to encode: the picture, shown for `copies` video frames; `same`
// when it is the picture of the frame before.
struct Job {
    Frame frame;
    uint32_t copies = 1;
    bool same = false;
};

// The encoding side: the file, the muxer and the codec, and the thread that
// feeds them.
struct VideoRecorder::Encoder {
    std::string path;
    VideoOptions options;
    WholeFile file;
    int write_error = 0; // errno of the first failed write

    AVFormatContext* muxer = nullptr;
    AVIOContext* io = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* to_yuv = nullptr;
    AVFrame* rgb = nullptr;
    AVFrame* yuv = nullptr;
    AVPacket* packet = nullptr;
    bool header_written = false;
    int64_t next_pts = 0;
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

    ~Encoder() { release(); }

    void release() {
        if (muxer) {
            muxer->pb = nullptr;
            avformat_free_context(muxer);
            muxer = nullptr;
        }
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        avcodec_free_context(&codec);
        sws_freeContext(to_yuv);
        to_yuv = nullptr;
        av_frame_free(&rgb);
        av_frame_free(&yuv);
        av_packet_free(&packet);
    }

    static int write_packet(void* opaque, uint8_t* data, int size) {
        auto* e = static_cast<Encoder*>(opaque);
        if (!e->file.write(data, size_t(size))) {
            if (!e->write_error) e->write_error = errno;
            return AVERROR(errno ? errno : EIO);
        }
        return size;
    }
    static int read_packet(void* opaque, uint8_t* data, int size) {
        auto* e = static_cast<Encoder*>(opaque);
        ssize_t n;
        do {
            n = ::read(e->file.fd(), data, size_t(size));
        } while (n < 0 && errno == EINTR);
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR_EOF;
        return int(n);
    }
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* e = static_cast<Encoder*>(opaque);
        if (whence & AVSEEK_SIZE) {
            struct stat st {};
            if (fstat(e->file.fd(), &st) != 0) return AVERROR(errno);
            return st.st_size;
        }
        off_t at = lseek(e->file.fd(), off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }

    // What went wrong in a write, in the words of the system.
    std::string write_problem(int code) const {
        if (write_error) return "cannot write " + path + ": " + std::strerror(write_error);
        return "cannot encode " + path + ": " + av_problem(code);
    }

    // The codec and the file's header, at the first frame, when the size
    // and the time base are known.
    std::string open(const Frame& first) {
        const Codec c = codec_of(options.format);
        size = video_size(options, first);
        const AVCodec* encoder = avcodec_find_encoder_by_name(c.encoder);
        if (!encoder) return video_codec_problem(options.format);
        if (avformat_alloc_output_context2(&muxer, nullptr, c.muxer, nullptr) < 0 || !muxer)
            return "cannot make the " + std::string(c.muxer) + " muxer";
        constexpr int io_buffer = 1 << 16;
        auto* buffer = static_cast<uint8_t*>(av_malloc(io_buffer));
        io = avio_alloc_context(buffer, io_buffer, 1, this, read_packet, write_packet, seek);
        if (!io) {
            av_free(buffer);
            return "out of memory";
        }
        muxer->pb = io;
        muxer->flags |= AVFMT_FLAG_CUSTOM_IO;
        // An MP4's index is moved to the front when it is finished, so that a
        // site can play it as it arrives; the muxer reads the file back by
        // a name, which the temporary has through its descriptor.
        muxer->url = av_strdup(("/proc/self/fd/" + std::to_string(file.fd())).c_str());

        codec = avcodec_alloc_context3(encoder);
        if (!codec) return "out of memory";
        codec->width = int(size.width);
        codec->height = int(size.height);
        codec->pix_fmt = c.pixels;
        codec->time_base = AVRational{int(duration.num), int(duration.den)};
        codec->framerate = AVRational{int(duration.den), int(duration.num)};
        if (options.rate) {
            codec->time_base = AVRational{1, int(*options.rate)};
            codec->framerate = AVRational{int(*options.rate), 1};
        }
        // Unscaled, the mode's pixels are shown on a 4:3 screen.
        if (!options.factor && !options.height)
            codec->sample_aspect_ratio = av_make_q(int(4 * size.height), int(3 * size.width));
        else
            codec->sample_aspect_ratio = AVRational{1, 1};
        // A key frame a second or so, for seeking.
        codec->gop_size = std::max(1, int(codec->framerate.num / codec->framerate.den));
        codec->thread_count = 0;
        if (muxer->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* settings = nullptr;
        if (options.format == RecordFormat::mkv) {
            av_dict_set(&settings, "level", "3", 0);
            av_dict_set(&settings, "slicecrc", "1", 0);
            // FFV1 shares a frame among threads by its slices, four unless
            // told: as many as there are cores, so that a 4K master uses
            // them all. On one core more slices only cost (5 % at 2160
            // lines), and the four stay.
            av_dict_set(&settings, "slices", std::to_string(ffv1_slices(av_cpu_count())).c_str(),
                        0);
        } else {
            codec->color_range = AVCOL_RANGE_MPEG;
            codec->colorspace = AVCOL_SPC_BT709;
            codec->color_primaries = AVCOL_PRI_BT709;
            codec->color_trc = AVCOL_TRC_BT709;
            if (options.format == RecordFormat::mp4) {
                // The encoder is nearly all of a recording's cost: superfast
                // takes two thirds of veryfast's time at this quality.
                av_dict_set(&settings, "preset", "superfast", 0);
                av_dict_set(&settings, "crf", "16", 0);
                av_dict_set(&settings, "tune", "animation", 0);
            } else {
                av_dict_set(&settings, "crf", "30", 0);
                av_dict_set(&settings, "b", "0", 0);
                av_dict_set(&settings, "deadline", "good", 0);
                av_dict_set(&settings, "cpu-used", "4", 0);
                av_dict_set(&settings, "row-mt", "1", 0);
            }
        }
        int r = avcodec_open2(codec, encoder, &settings);
        av_dict_free(&settings);
        if (r < 0)
            return "cannot start the " + std::string(c.encoder) + " encoder: " + av_problem(r);

        stream = avformat_new_stream(muxer, nullptr);
        if (!stream) return "out of memory";
        stream->time_base = codec->time_base;
        stream->avg_frame_rate = codec->framerate;
        stream->sample_aspect_ratio = codec->sample_aspect_ratio;
        avcodec_parameters_from_context(stream->codecpar, codec);
        AVDictionary* mux = nullptr;
        if (options.format == RecordFormat::mp4) av_dict_set(&mux, "movflags", "+faststart", 0);
        r = avformat_write_header(muxer, &mux);
        av_dict_free(&mux);
        if (r < 0) return write_problem(r);
        header_written = true;

        rgb = av_frame_alloc();
        packet = av_packet_alloc();
        if (!rgb || !packet) return "out of memory";
        rgb->format = AV_PIX_FMT_BGR0;
        rgb->width = codec->width;
        rgb->height = codec->height;
        if (av_frame_get_buffer(rgb, 0) < 0) return "out of memory";
        // The bars of a wide frame are drawn once, here; the picture between
        // them is drawn at each frame.
        std::memset(rgb->data[0], 0, size_t(rgb->linesize[0]) * size_t(rgb->height));
        if (c.pixels != AV_PIX_FMT_BGR0) {
            yuv = av_frame_alloc();
            if (!yuv) return "out of memory";
            yuv->format = c.pixels;
            yuv->width = codec->width;
            yuv->height = codec->height;
            yuv->color_range = codec->color_range;
            yuv->colorspace = codec->colorspace;
            yuv->color_primaries = codec->color_primaries;
            yuv->color_trc = codec->color_trc;
            if (av_frame_get_buffer(yuv, 0) < 0) return "out of memory";
            to_yuv = sws_getContext(codec->width, codec->height, AV_PIX_FMT_BGR0, codec->width,
                                    codec->height, c.pixels, SWS_POINT | SWS_ACCURATE_RND, nullptr,
                                    nullptr, nullptr);
            if (!to_yuv) return "cannot convert to " + std::string(av_get_pix_fmt_name(c.pixels));
            // RGB at full range into the limited range of BT.709, as the
            // file is tagged.
            sws_setColorspaceDetails(to_yuv, sws_getCoefficients(SWS_CS_ITU709), 1,
                                     sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        }
        return {};
    }

    // The picture of `frame` into the RGB frame, as the window scales it;
    // only what changed since the frame before is drawn.
    std::string draw(const Frame& frame) {
        if (av_frame_make_writable(rgb) < 0) return "out of memory";
        if (!has_colours || colours_of != frame.palette) {
            colours = host_colours(frame.palette, xrgb_order);
            colours_of = frame.palette;
            has_colours = true;
            has_before = false; // every pixel may take another colour
        }
        // 0x00RRGGBB words are the bytes B, G, R, 0 on a little-endian host.
        scaler.draw(frame, colours, reinterpret_cast<uint32_t*>(rgb->data[0]) + size.picture_x,
                    size_t(rgb->linesize[0]) / 4, size.picture_width, size.height,
                    has_before ? &before : nullptr);
        before = frame;
        has_before = true;
        if (yuv) {
            if (av_frame_make_writable(yuv) < 0) return "out of memory";
            sws_scale(to_yuv, rgb->data, rgb->linesize, 0, rgb->height, yuv->data, yuv->linesize);
        }
        return {};
    }

    std::string drain() {
        for (;;) {
            int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
            if (r < 0) return "cannot encode " + path + ": " + av_problem(r);
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            r = av_interleaved_write_frame(muxer, packet);
            if (r < 0 || io->error < 0) return write_problem(r < 0 ? r : io->error);
        }
    }

    std::string encode(const Job& job) {
        if (!codec) {
            if (std::string problem = open(job.frame); !problem.empty()) return problem;
        }
        if (!job.same || !has_before) {
            if (std::string problem = draw(job.frame); !problem.empty()) return problem;
        }
        AVFrame* picture = yuv ? yuv : rgb;
        for (uint32_t i = 0; i < job.copies; ++i) {
            picture->pts = next_pts++;
            int r = avcodec_send_frame(codec, picture);
            if (r < 0) return "cannot encode " + path + ": " + av_problem(r);
            if (std::string problem = drain(); !problem.empty()) return problem;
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
        if (problem.empty() && codec) {
            int r = avcodec_send_frame(codec, nullptr);
            if (r < 0) problem = "cannot encode " + path + ": " + av_problem(r);
            if (problem.empty()) problem = drain();
            if (problem.empty()) {
                r = av_write_trailer(muxer);
                avio_flush(io);
                if (r < 0 || io->error < 0) problem = write_problem(r < 0 ? r : io->error);
            }
            if (problem.empty()) problem = file.place();
        }
        if (!problem.empty()) file.discard();
        release();
        // Without a frame there is no video: the temporary goes.
        file.discard();
        return problem;
    }
};

std::unique_ptr<VideoRecorder> VideoRecorder::start(const std::string& path, const VideoOptions& o,
                                                    std::string& error) {
    if (std::string problem = video_codec_problem(o.format); !problem.empty()) {
        error = problem;
        return nullptr;
    }
    auto e = std::make_unique<Encoder>();
    if (!e->file.open(path, error)) return nullptr;
    e->path = path;
    e->options = o;
    av_log_set_level(AV_LOG_ERROR);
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
