// What the machine and the video module it loads must agree on: the
// entry's name and signature, and the build both come from (the module
// implements the machine's classes of video_encoder.h, so only the same
// build's module fits).
#pragma once
#include "pc/front_ends/video/video_encoder.h"

namespace pc {

#ifndef KORVEL_VIDEO_MODULE_ABI
#define KORVEL_VIDEO_MODULE_ABI "unversioned"
#endif
inline constexpr const char* video_module_abi = KORVEL_VIDEO_MODULE_ABI;
inline constexpr const char* video_module_entry = "korvel_video_codecs";
// The module's build, a `const char*` read before the entry is called.
inline constexpr const char* video_module_abi_name = "korvel_video_abi";
using VideoModuleEntry = const VideoCodecs* (*)(const char* abi);

} // namespace pc
