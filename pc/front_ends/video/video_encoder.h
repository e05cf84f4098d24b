// What the machine's recorder (front_ends/video_recorder) asks of the video
// module (libkorvel-video.so), which alone links FFmpeg's libraries: the
// machine draws each picture, queues the frames and keeps the file; the
// module turns pictures into a stream and the stream into the file's bytes.
// Loaded only when a video is asked for, so that no other run maps FFmpeg
// and the codecs it pulls in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pc/core/settings.h"

namespace pc {

// Where the stream's bytes go: the recording's temporary file, kept by the
// machine (a WholeFile), so that a failed run leaves nothing.
class VideoOutput {
  public:
    virtual ~VideoOutput() = default;
    // All of `size` bytes at the end; false with errno set when not.
    virtual bool write(const uint8_t* data, size_t size) = 0;
    // The file's descriptor, to read back and seek in (an MP4's index is
    // moved to the front at its end).
    virtual int fd() const = 0;
};

struct VideoStream {
    RecordFormat format = RecordFormat::mkv;
    uint32_t width = 0, height = 0; // even
    // A frame's duration, num / den seconds: the stream's time base.
    uint64_t frame_num = 0, frame_den = 1;
    // The mode's own pixels, to be shown as a 4:3 picture (else square).
    bool mode_pixels = true;
};

// One recording's stream. Its calls come from one thread at a time.
class VideoEncoder {
  public:
    virtual ~VideoEncoder() = default;
    // The codec, the muxer and the file's header. Empty, or why not; `path`
    // is the file's name for the lines.
    virtual std::string open(const VideoStream& stream, VideoOutput& output,
                             const std::string& path) = 0;
    // The picture to draw the next frame into: 0x00RRGGBB words, `stride`
    // words a row, black at first and as the frame before left it. Null
    // when it cannot be had (out of memory).
    virtual uint32_t* picture(size_t& stride) = 0;
    // The picture is drawn: it is made ready for the codec.
    virtual std::string drawn() = 0;
    // One video frame of the picture. Empty, or why the stream stops.
    virtual std::string send() = 0;
    // The frames still in the codec, then the file's end. Empty, or why no
    // file can be made.
    virtual std::string finish() = 0;
};

// The module's entry: what it can encode, and encoders.
class VideoCodecs {
  public:
    virtual ~VideoCodecs() = default;
    // Why the installed libraries cannot write `format`, or empty.
    virtual std::string problem(RecordFormat format) const = 0;
    virtual std::unique_ptr<VideoEncoder> encoder() const = 0;
};

} // namespace pc
