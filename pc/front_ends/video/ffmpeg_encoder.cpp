/*
 * Turns a recording's pictures into a .mkv, .mp4 or .webm stream with libavcodec and libavformat.
 * After open(), the caller draws into picture(), calls drawn() to convert the result, then send()
 * for each video frame it is shown for; finish() flushes the codec and ends the file. Packets pass
 * from the codec through drain() to the muxer, whose bytes come back through write_packet() to the
 * caller's VideoOutput, held by pointer and so needed until finish() is done. Failures are
 * returned as text, and an empty string is success.
 */
#include "pc/front_ends/video/ffmpeg_encoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace pc {

namespace {

struct Codec {
    const char* encoder;
    const char* muxer;
    AVPixelFormat pixels;
};

// The mkv case falls under the default. Its pixel format is the one pictures are drawn in, so
// open() makes no converted frame for it.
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
    // 8 cores get 9 slices, 1 core gets 4, and 32 cores get the limit of 24.
    for (int n : {4, 6, 9, 12, 16, 20, 24})
        if (n >= cores) return n;
    return 24;
}

// Asked before a recording's file is opened, and again by open() to explain an encoder that was
// not found.
std::string codec_problem(RecordFormat format) {
    const Codec c = codec_of(format);
    if (!avcodec_find_encoder_by_name(c.encoder))
        return std::string("the installed libavcodec has no ") + c.encoder + " encoder";
    if (!av_guess_format(c.muxer, nullptr, nullptr))
        return std::string("the installed libavformat has no ") + c.muxer + " muxer";
    return {};
}

class FfmpegEncoder final : public VideoEncoder {
  public:
    ~FfmpegEncoder() override { release(); }

    std::string open(const VideoStream& stream, VideoOutput& output,
                     const std::string& path) override;
    uint32_t* picture(size_t& stride) override;
    std::string drawn() override;
    std::string send() override;
    std::string finish() override;

  private:
    void release();
    std::string drain();
    // What went wrong in a write, in the words of the system.
    std::string write_problem(int code) const {
        if (write_error_) return "cannot write " + path_ + ": " + std::strerror(write_error_);
        return "cannot encode " + path_ + ": " + av_problem(code);
    }

    // The muxer's bytes are buffered, so a failure here may surface from a later, unrelated call.
    // The first errno is kept so that write_problem() can name the real cause instead of FFmpeg's
    // code.
    static int write_packet(void* opaque, uint8_t* data, int size) {
        auto* e = static_cast<FfmpegEncoder*>(opaque);
        if (!e->output_->write(data, size_t(size))) {
            if (!e->write_error_) e->write_error_ = errno;
            // An errno of 0 would make AVERROR give 0, which is no error code, so EIO stands in
            // for it.
            return AVERROR(errno ? errno : EIO);
        }
        return size;
    }
    static int read_packet(void* opaque, uint8_t* data, int size) {
        auto* e = static_cast<FfmpegEncoder*>(opaque);
        ssize_t n;
        do {
            n = ::read(e->output_->fd(), data, size_t(size));
        } while (n < 0 && errno == EINTR);
        if (n < 0) return AVERROR(errno);
        // The end of the file has to be told by its own code; FFmpeg does not take 0 bytes as the
        // end.
        if (n == 0) return AVERROR_EOF;
        return int(n);
    }
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* e = static_cast<FfmpegEncoder*>(opaque);
        // FFmpeg also uses this call to ask for the file's size, which must not move the position.
        // AVSEEK_FORCE is its own flag and is masked off below, since lseek does not know it.
        if (whence & AVSEEK_SIZE) {
            struct stat st {};
            if (fstat(e->output_->fd(), &st) != 0) return AVERROR(errno);
            return st.st_size;
        }
        off_t at = lseek(e->output_->fd(), off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : int64_t(at);
    }

    std::string path_;
    VideoOutput* output_ = nullptr;
    int write_error_ = 0; // errno of the first failed write
    RecordFormat format_ = RecordFormat::mkv;

    AVFormatContext* muxer_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    // Owned by muxer_ and freed with it, so it has no release of its own.
    AVStream* stream_ = nullptr;
    SwsContext* to_yuv_ = nullptr;
    AVFrame* rgb_ = nullptr;
    AVFrame* yuv_ = nullptr;
    AVPacket* packet_ = nullptr;
    // Counts video frames, since one tick of the codec's time base is one frame.
    int64_t next_pts_ = 0;
};

// Frees whatever open() got as far as making; pointers still null are passed over, and freed ones
// are null again, so finish() and then the destructor may both call it.
void FfmpegEncoder::release() {
    if (muxer_) {
        muxer_->pb = nullptr;
        avformat_free_context(muxer_);
        muxer_ = nullptr;
    }
    if (io_) {
        // The buffer is freed through the context because libavformat may have replaced the one
        // open() allocated, and avio_context_free() leaves it behind.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    avcodec_free_context(&codec_);
    sws_freeContext(to_yuv_);
    to_yuv_ = nullptr;
    av_frame_free(&rgb_);
    av_frame_free(&yuv_);
    av_packet_free(&packet_);
}

// An early return leaves what was already made in the members, for release() to free.
std::string FfmpegEncoder::open(const VideoStream& s, VideoOutput& output,
                                const std::string& path) {
    path_ = path;
    output_ = &output;
    format_ = s.format;
    const Codec c = codec_of(s.format);
    const AVCodec* encoder = avcodec_find_encoder_by_name(c.encoder);
    if (!encoder) return codec_problem(s.format);
    if (avformat_alloc_output_context2(&muxer_, nullptr, c.muxer, nullptr) < 0 || !muxer_)
        return "cannot make the " + std::string(c.muxer) + " muxer";
    constexpr int io_buffer = 1 << 16;
    auto* buffer = static_cast<uint8_t*>(av_malloc(io_buffer));
    io_ = avio_alloc_context(buffer, io_buffer, 1, this, read_packet, write_packet, seek);
    if (!io_) {
        av_free(buffer);
        return "out of memory";
    }
    muxer_->pb = io_;
    muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // An MP4's index is moved to the front when it is finished, so that a
    // site can play it as it arrives; the muxer reads the file back by
    // a name, which the temporary has through its descriptor.
    muxer_->url = av_strdup(("/proc/self/fd/" + std::to_string(output.fd())).c_str());

    codec_ = avcodec_alloc_context3(encoder);
    if (!codec_) return "out of memory";
    codec_->width = int(s.width);
    codec_->height = int(s.height);
    codec_->pix_fmt = c.pixels;
    // The time base is a frame's duration and the frame rate its inverse. frame_num must not be 0,
    // as the rate is divided by it below; the recorder drops frames whose duration is 0.
    codec_->time_base = AVRational{int(s.frame_num), int(s.frame_den)};
    codec_->framerate = AVRational{int(s.frame_den), int(s.frame_num)};
    // Unscaled, the mode's pixels are shown on a 4:3 screen.
    if (s.mode_pixels)
        codec_->sample_aspect_ratio = av_make_q(int(4 * s.height), int(3 * s.width));
    else
        codec_->sample_aspect_ratio = AVRational{1, 1};
    // A key frame a second or so, for seeking.
    codec_->gop_size = std::max(1, int(codec_->framerate.num / codec_->framerate.den));
    codec_->thread_count = 0;
    // These containers keep the codec's setup data in the file's header, not in the stream; the
    // flag counts only if set before avcodec_open2().
    if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* settings = nullptr;
    if (s.format == RecordFormat::mkv) {
        av_dict_set(&settings, "level", "3", 0);
        av_dict_set(&settings, "slicecrc", "1", 0);
        // FFV1 shares a frame among threads by its slices, four unless
        // told: as many as there are cores, so that a 4K master uses them
        // all. On one core more slices only cost (5 % at 2160 lines), and
        // the four stay.
        av_dict_set(&settings, "slices", std::to_string(ffv1_slices(av_cpu_count())).c_str(), 0);
    } else {
        // These tags tell a player how to turn the stream back into RGB, so they must agree with
        // the conversion set up at the end of open().
        codec_->color_range = AVCOL_RANGE_MPEG;
        codec_->colorspace = AVCOL_SPC_BT709;
        codec_->color_primaries = AVCOL_PRI_BT709;
        codec_->color_trc = AVCOL_TRC_BT709;
        if (s.format == RecordFormat::mp4) {
            // The encoder is nearly all of a recording's cost: superfast
            // takes two thirds of veryfast's time at this quality.
            av_dict_set(&settings, "preset", "superfast", 0);
            av_dict_set(&settings, "crf", "16", 0);
            av_dict_set(&settings, "tune", "animation", 0);
        } else {
            av_dict_set(&settings, "crf", "30", 0);
            // With a bit rate of 0, crf alone decides the quality; with any other, VP9 would treat
            // crf as a bound under a target rate.
            av_dict_set(&settings, "b", "0", 0);
            av_dict_set(&settings, "deadline", "good", 0);
            av_dict_set(&settings, "cpu-used", "4", 0);
            av_dict_set(&settings, "row-mt", "1", 0);
        }
    }
    int r = avcodec_open2(codec_, encoder, &settings);
    av_dict_free(&settings);
    if (r < 0) return "cannot start the " + std::string(c.encoder) + " encoder: " + av_problem(r);

    stream_ = avformat_new_stream(muxer_, nullptr);
    if (!stream_) return "out of memory";
    stream_->time_base = codec_->time_base;
    stream_->avg_frame_rate = codec_->framerate;
    // The muxer compares this with the codec's value, so both are set alike. For the mode's own
    // pixels at 320 x 200 it is 800:960, or 5:6, which shows them as 4:3.
    stream_->sample_aspect_ratio = codec_->sample_aspect_ratio;
    // Copied after avcodec_open2(), which is what fills in the setup data the header needs.
    avcodec_parameters_from_context(stream_->codecpar, codec_);
    AVDictionary* mux = nullptr;
    if (s.format == RecordFormat::mp4) av_dict_set(&mux, "movflags", "+faststart", 0);
    r = avformat_write_header(muxer_, &mux);
    av_dict_free(&mux);
    if (r < 0) return write_problem(r);

    rgb_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!rgb_ || !packet_) return "out of memory";
    rgb_->format = AV_PIX_FMT_BGR0;
    rgb_->width = codec_->width;
    rgb_->height = codec_->height;
    if (av_frame_get_buffer(rgb_, 0) < 0) return "out of memory";
    // The bars of a wide frame are drawn once, here; the picture between
    // them is drawn at each frame.
    std::memset(rgb_->data[0], 0, size_t(rgb_->linesize[0]) * size_t(rgb_->height));
    if (c.pixels != AV_PIX_FMT_BGR0) {
        yuv_ = av_frame_alloc();
        if (!yuv_) return "out of memory";
        yuv_->format = c.pixels;
        yuv_->width = codec_->width;
        yuv_->height = codec_->height;
        yuv_->color_range = codec_->color_range;
        yuv_->colorspace = codec_->colorspace;
        yuv_->color_primaries = codec_->color_primaries;
        yuv_->color_trc = codec_->color_trc;
        if (av_frame_get_buffer(yuv_, 0) < 0) return "out of memory";
        to_yuv_ = sws_getContext(codec_->width, codec_->height, AV_PIX_FMT_BGR0, codec_->width,
                                 codec_->height, c.pixels, SWS_POINT | SWS_ACCURATE_RND, nullptr,
                                 nullptr, nullptr);
        if (!to_yuv_) return "cannot convert to " + std::string(av_get_pix_fmt_name(c.pixels));
        // RGB at full range into the limited range of BT.709, as the file
        // is tagged.
        sws_setColorspaceDetails(to_yuv_, sws_getCoefficients(SWS_CS_ITU709), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    }
    return {};
}

// The codec may still hold the buffer of a frame sent earlier. av_frame_make_writable() then moves
// to a copy with the same pixels, which keeps the bars and the last picture, but the address may
// change: take it anew for each drawing.
uint32_t* FfmpegEncoder::picture(size_t& stride) {
    if (!rgb_ || av_frame_make_writable(rgb_) < 0) return nullptr;
    // 0x00RRGGBB words are the bytes B, G, R, 0 on a little-endian host.
    stride = size_t(rgb_->linesize[0]) / 4;
    return reinterpret_cast<uint32_t*>(rgb_->data[0]);
}

// Needed after each drawing and before send(), which would otherwise encode the earlier converted
// picture. yuv_ too may still be held by the codec.
std::string FfmpegEncoder::drawn() {
    if (!yuv_) return {};
    if (av_frame_make_writable(yuv_) < 0) return "out of memory";
    sws_scale(to_yuv_, rgb_->data, rgb_->linesize, 0, rgb_->height, yuv_->data, yuv_->linesize);
    return {};
}

std::string FfmpegEncoder::drain() {
    for (;;) {
        int r = avcodec_receive_packet(codec_, packet_);
        // EAGAIN means the codec wants another frame first, and EOF that it has been flushed;
        // neither is a failure.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
        if (r < 0) return "cannot encode " + path_ + ": " + av_problem(r);
        // Writing the header may have changed the stream's time base: Matroska counts
        // milliseconds, so at 70 Hz frame 7 becomes 100.
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        r = av_interleaved_write_frame(muxer_, packet_);
        // A failed write of buffered bytes may show only in io_->error, so both are looked at.
        if (r < 0 || io_->error < 0) return write_problem(r < 0 ? r : io_->error);
    }
}

// May be called repeatedly for one picture: three copies of it take three successive timestamps.
// Draining after each frame leaves the codec room to accept the next.
std::string FfmpegEncoder::send() {
    AVFrame* picture = yuv_ ? yuv_ : rgb_;
    picture->pts = next_pts_++;
    int r = avcodec_send_frame(codec_, picture);
    if (r < 0) return "cannot encode " + path_ + ": " + av_problem(r);
    return drain();
}

// The order matters: a null frame makes the codec give up what it holds back, those packets go to
// the muxer, and only then may the trailer be written. A second call finds no codec and returns
// empty.
std::string FfmpegEncoder::finish() {
    std::string problem;
    if (codec_) {
        int r = avcodec_send_frame(codec_, nullptr);
        if (r < 0) problem = "cannot encode " + path_ + ": " + av_problem(r);
        if (problem.empty()) problem = drain();
        if (problem.empty()) {
            r = av_write_trailer(muxer_);
            // Pushes out the last buffered bytes now, so that a full disk is reported here and the
            // caller does not keep a short file.
            avio_flush(io_);
            if (r < 0 || io_->error < 0) problem = write_problem(r < 0 ? r : io_->error);
        }
    }
    release();
    return problem;
}

class FfmpegCodecs final : public VideoCodecs {
  public:
    // The log level is FFmpeg's own global, so it holds for each encoder made afterwards.
    FfmpegCodecs() { av_log_set_level(AV_LOG_ERROR); }
    std::string problem(RecordFormat format) const override { return codec_problem(format); }
    std::unique_ptr<VideoEncoder> encoder() const override {
        return std::make_unique<FfmpegEncoder>();
    }
};

} // namespace

// Made at the first call and kept until the process ends, so the caller may hold the reference but
// must not free it.
const VideoCodecs& ffmpeg_codecs() {
    static const FfmpegCodecs codecs;
    return codecs;
}

} // namespace pc
