// The video module's encoders, on FFmpeg's libraries: FFV1 in RGB for .mkv
// (each decoded frame the picture's colours exactly), H.264 for .mp4 and
// VP9 for .webm, both 4:2:0 at a fixed quality.
#pragma once
#include "pc/front_ends/video/video_encoder.h"

namespace pc {

const VideoCodecs& ffmpeg_codecs();

} // namespace pc
