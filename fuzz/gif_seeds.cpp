// gif_seeds DIR: the recording fuzzer's seed corpus, runs of frames in the
// form gif_fuzz reads: the size and palette, then each frame's time on show
// in milliseconds, its flags and its edits.
#include <cstdio>

#include "fuzz/seed_files.h"

namespace {

using fuzz::Bytes;

// Flags of a frame record (see gif_fuzz.cpp).
constexpr uint8_t wider = 0x40, fill = 0x80;
uint8_t edits(int pixels, int colours = 0) {
    return uint8_t(pixels | colours << 4);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gif_seeds DIRECTORY\n");
        return 2;
    }
    return fuzz::write_seeds(
        "gif_seeds", argv[1],
        {
            {"one_frame", {7, 5, 3, 40, 0}},
            {"one_short_frame", {7, 5, 3, 10, 0}},
            // Whole hundredths, two at least: every picture comes back.
            {"whole_hundredths",
             {15, 11, 9, 20, edits(1), 4, 0, 9, 30, edits(2), 1, 0, 7, 2, 0, 8, 50, fill, 3}},
            {"same_picture_twice", {3, 3, 1, 20, 0, 20, 0, 30, edits(1), 0, 0, 1}},
            {"palette_changes", {9, 9, 5, 20, edits(0, 1), 0, 63, 0, 0, 20, edits(1, 2),
                                 3, 0, 2, 1,  1,           1, 1,  2, 2, 2,  2}},
            // Frames closer than two hundredths, and the last one short.
            {"sixtieths",
             {31, 23, 17, 16, edits(3), 1, 0,  1,        2, 0, 2, 3, 0,        3, 16, edits(1),
              9,  1,  4,  17, fill,     8, 16, edits(1), 0, 0, 0, 5, edits(1), 1, 1,  1}},
            {"no_time_at_all", {4, 4, 4, 0, edits(1), 0, 0, 1, 0, edits(1), 1, 0, 1, 0, 0}},
            {"another_size", {5, 5, 2, 30, edits(1), 1, 0, 1, 30, wider, 30, edits(1), 2, 0, 2}},
            {"wider_from_the_start", {5, 5, 2, 30, wider, 30, edits(1), 2, 0, 2}},
            {"long_frames", {20, 20, 11, 255, fill, 1, 255, fill, 2, 255, fill, 1}},
        });
}
