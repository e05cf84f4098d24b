// A video module of another build, as an older install leaves one behind:
// its build is not the machine's, and its entry must never run.
#include <cstdio>
#include <cstdlib>

extern "C" [[gnu::visibility("default")]] const char* const korvel_video_abi = "0.9.0 GNU 1.0";

extern "C" [[gnu::visibility("default")]] const void* korvel_video_codecs(const char*) {
    std::fputs("the entry of a module of another build ran\n", stderr);
    std::abort();
}
