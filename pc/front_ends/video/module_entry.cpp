// The two symbols the video module shows: the machine's side reads its
// build and calls its entry once it has loaded the module
// (front_ends/video_recorder.cpp).
#include <cstring>

#include "pc/front_ends/video/ffmpeg_encoder.h"
#include "pc/front_ends/video/video_module_abi.h"

extern "C" [[gnu::visibility("default")]] const char* const korvel_video_abi = pc::video_module_abi;

extern "C" [[gnu::visibility("default")]] const pc::VideoCodecs*
korvel_video_codecs(const char* abi) {
    // A module of another build would see other layouts of everything.
    if (std::strcmp(abi, pc::video_module_abi) != 0) return nullptr;
    return &pc::ffmpeg_codecs();
}
