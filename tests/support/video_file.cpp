/*
 * Decodes a file's video stream completely into memory as RGB frames. read_video opens the
 * container and decoder and copies the stream's facts, then feeds packets one at a time, with
 * take_frames collecting the pictures ready after each. A Decoding object holds the library's
 * objects for the whole run, so the early returns release them too. On those returns error holds
 * the cause, and ok is set only after the final drain.
 */
#include "tests/support/video_file.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace test {

namespace {

// Everything starts null and the FFmpeg free functions used here accept that, so destruction works
// from whatever stage setup reached.
struct Decoding {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* to_rgb = nullptr;
    ~Decoding() {
        sws_freeContext(to_rgb);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

std::string problem(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Collects the frames the decoder has ready. Returns true when it wants more input or is fully
// drained, false with v.error set when decoding failed. v.width and v.height must be set first, as
// they size each picture.
bool take_frames(Decoding& d, VideoFile& v) {
    for (;;) {
        int r = avcodec_receive_frame(d.codec, d.frame);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) {
            v.error = "decoding: " + problem(r);
            return false;
        }
        VideoFrame out;
        out.pts = d.frame->best_effort_timestamp;
        out.rgb.resize(size_t(v.width) * v.height * 3);
        if (d.frame->format == AV_PIX_FMT_BGR0) {
            for (uint32_t y = 0; y < v.height; ++y) {
                // Rows are stepped by linesize because the decoder may pad them beyond width * 4
                // bytes; the output is packed.
                const uint8_t* row = d.frame->data[0] + size_t(y) * size_t(d.frame->linesize[0]);
                uint8_t* to = out.rgb.data() + size_t(y) * v.width * 3;
                for (uint32_t x = 0; x < v.width; ++x) {
                    // BGR0 stores blue, green, red and an unused byte, so the order is reversed
                    // and the fourth byte dropped.
                    to[x * 3] = row[x * 4 + 2];
                    to[x * 3 + 1] = row[x * 4 + 1];
                    to[x * 3 + 2] = row[x * 4];
                }
            }
        } else {
            // Created at the first frame that needs converting and reused for the rest, which
            // relies on the stream keeping one pixel format.
            if (!d.to_rgb) {
                d.to_rgb = sws_getContext(
                    int(v.width), int(v.height), AVPixelFormat(d.frame->format), int(v.width),
                    int(v.height), AV_PIX_FMT_RGB24,
                    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
                // The 0 marks the source as limited range and the 1 the RGB output as full range.
                // Without this call swscale would use its default BT.601 matrix and shift the
                // colours.
                sws_setColorspaceDetails(d.to_rgb, sws_getCoefficients(SWS_CS_ITU709), 0,
                                         sws_getCoefficients(SWS_CS_ITU709), 1, 0, 1 << 16,
                                         1 << 16);
            }
            uint8_t* planes[1] = {out.rgb.data()};
            int pitch[1] = {int(v.width * 3)};
            sws_scale(d.to_rgb, d.frame->data, d.frame->linesize, 0, int(v.height), planes, pitch);
        }
        v.frames.push_back(std::move(out));
    }
}

} // namespace

VideoFile read_video(const std::string& path) {
    VideoFile v;
    Decoding d;
    av_log_set_level(AV_LOG_ERROR);
    int r = avformat_open_input(&d.format, path.c_str(), nullptr, nullptr);
    if (r < 0) {
        v.error = "cannot open " + path + ": " + problem(r);
        return v;
    }
    if ((r = avformat_find_stream_info(d.format, nullptr)) < 0) {
        v.error = "no stream information: " + problem(r);
        return v;
    }
    int index = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        v.error = "no video stream";
        return v;
    }
    AVStream* s = d.format->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(s->codecpar->codec_id);
    if (!decoder) {
        v.error = "no decoder";
        return v;
    }
    d.codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(d.codec, s->codecpar);
    if ((r = avcodec_open2(d.codec, decoder, nullptr)) < 0) {
        v.error = "cannot open the decoder: " + problem(r);
        return v;
    }
    v.container = d.format->iformat->name;
    v.codec = decoder->name;
    const char* pixels = av_get_pix_fmt_name(AVPixelFormat(s->codecpar->format));
    v.pixel_format = pixels ? pixels : "?";
    v.width = uint32_t(s->codecpar->width);
    v.height = uint32_t(s->codecpar->height);
    v.time_base_num = s->time_base.num;
    v.time_base_den = s->time_base.den;
    v.rate_num = s->r_frame_rate.num;
    v.rate_den = s->r_frame_rate.den;
    // Unsaid is square.
    AVRational aspect = av_guess_sample_aspect_ratio(d.format, s, nullptr);
    if (aspect.num == 0) aspect = AVRational{1, 1};
    v.aspect_num = aspect.num;
    v.aspect_den = aspect.den;
    d.frame = av_frame_alloc();
    d.packet = av_packet_alloc();
    while ((r = av_read_frame(d.format, d.packet)) >= 0) {
        if (d.packet->stream_index == index) {
            r = avcodec_send_packet(d.codec, d.packet);
            // The decoder keeps its own reference to the data, so the packet can be released
            // before the result is checked.
            av_packet_unref(d.packet);
            if (r < 0) {
                v.error = "decoding: " + problem(r);
                return v;
            }
            // Emptying the decoder after each packet leaves it ready to accept the next.
            if (!take_frames(d, v)) return v;
        } else {
            av_packet_unref(d.packet);
        }
    }
    // A negative result ends the loop both at the end of the file and on a read failure; only the
    // former is normal.
    if (r != AVERROR_EOF) {
        v.error = "reading: " + problem(r);
        return v;
    }
    // A null packet starts draining: frames the decoder held back, for reordering say, come out
    // now and would otherwise be missing from the end.
    avcodec_send_packet(d.codec, nullptr);
    if (!take_frames(d, v)) return v;
    v.ok = true;
    return v;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Buffers of different sizes, or empty ones, score 0, so they fail a minimum-quality check.
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    // Equal buffers would divide by zero below.
    if (sum == 0) return 100;
    // This is 255 squared over the mean squared error: if every byte is off by 1, sum equals the
    // size and the result is about 48.13 dB.
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

} // namespace test
