// Reading a video file back through libavformat and libavcodec, for
// checking recordings: the stream's facts, and every frame's time stamp and
// picture as 8-bit RGB.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct VideoFrame {
    int64_t pts = 0;          // in the stream's time base
    std::vector<uint8_t> rgb; // width x height x 3 bytes, rows top to bottom
};

struct VideoFile {
    bool ok = false;
    std::string error;
    std::string codec, pixel_format, container;
    uint32_t width = 0, height = 0;
    int64_t time_base_num = 0, time_base_den = 1; // the stream's
    int64_t rate_num = 0, rate_den = 1;           // the stream's frame rate
    int64_t aspect_num = 0, aspect_den = 1;       // the pixels' shape
    std::vector<VideoFrame> frames;
};

// Decodes `path` whole. Frames in RGB are given as they are stored (the
// lossless case); 4:2:0 frames are converted from limited-range BT.709.
VideoFile read_video(const std::string& path);

// The peak signal-to-noise ratio of `b` against `a` (RGB bytes alike), in
// decibels; 100 when they are equal.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

} // namespace test
