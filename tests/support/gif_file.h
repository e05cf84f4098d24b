// Reading an animated GIF back with giflib (DGifSlurp), frame by frame as a
// viewer composes them, for checking recordings.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct GifFrame {
    std::vector<uint8_t> pixels;                 // the whole picture after this frame, as indexes
    std::vector<std::array<uint8_t, 3>> palette; // the table this frame's pixels use
    bool local_table = false;
    uint32_t x = 0, y = 0, w = 0, h = 0; // the rectangle the frame stores
    int delay = 0;                       // hundredths of a second
};

struct GifFile {
    bool ok = false;
    std::string error;
    uint32_t width = 0, height = 0;
    std::vector<GifFrame> frames;
};

// Frames are composed as "do not dispose" leaves them: each one's stored
// rectangle over the picture before. Only such frames are expected.
GifFile read_gif(const std::string& path);

} // namespace test
