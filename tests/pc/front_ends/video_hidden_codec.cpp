// Preloaded into a program, this makes the installed FFmpeg libraries look
// as if they had been built without one encoder or muxer, the one named by
// KORVEL_TEST_HIDDEN_CODEC: the lookups the recorder makes at start answer
// "none" for it, and pass every other name on to the real libraries. The
// machine's refusal of a codec the libraries lack is tested through it on
// the real program, with no switch of its own in the machine.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/macros.h>
}

namespace {

bool hidden(const char* name) {
    const char* h = std::getenv("KORVEL_TEST_HIDDEN_CODEC");
    return name && h && std::strcmp(name, h) == 0;
}

// The real lookup: next in the process's global scope, or, where the
// libraries came with the machine's video module (loaded apart, after this
// one), in the library of that name the module has loaded by then.
template <typename F> F next(const char* library, const char* symbol) {
    if (void* real = dlsym(RTLD_NEXT, symbol)) return reinterpret_cast<F>(real);
    void* loaded = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    return loaded ? reinterpret_cast<F>(dlsym(loaded, symbol)) : nullptr;
}

constexpr const char* avcodec_file = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* avformat_file = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

} // namespace

extern "C" [[gnu::visibility("default")]] const AVCodec*
avcodec_find_encoder_by_name(const char* name) {
    static auto real =
        next<const AVCodec* (*)(const char*)>(avcodec_file, "avcodec_find_encoder_by_name");
    return hidden(name) ? nullptr : real(name);
}

extern "C" [[gnu::visibility("default")]] const AVOutputFormat*
av_guess_format(const char* short_name, const char* filename, const char* mime_type) {
    static auto real = next<const AVOutputFormat* (*)(const char*, const char*, const char*)>(
        avformat_file, "av_guess_format");
    return hidden(short_name) ? nullptr : real(short_name, filename, mime_type);
}
