// make_backdrop FILE: draws the cube's backdrop, a 320 x 240 evening sky over
// a dark sea, and writes it as a run-length coded 256-colour PCX picture.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int width = 320, height = 240, horizon = 160;
constexpr int sky_shades = 128;  // colours 0..127 the sky, 128..191 the sea
constexpr int cube_colour = 255; // white, for the cube's edges

void put_word(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

// One row: runs of up to 63 equal bytes, each as a count byte (top two bits
// set) and the value; a lone byte below 0xC0 stands for itself.
void encode_row(std::vector<uint8_t>& out, const uint8_t* row) {
    for (int x = 0; x < width;) {
        int run = 1;
        while (x + run < width && run < 63 && row[x + run] == row[x]) ++run;
        if (run > 1 || row[x] >= 0xC0) out.push_back(uint8_t(0xC0 | run));
        out.push_back(row[x]);
        x += run;
    }
}

uint8_t colour_at(int x, int y) {
    if (y < horizon) return uint8_t(y * sky_shades / horizon);
    int ripple = ((x / 8 + y) % 5 == 0) ? 8 : 0; // a few brighter wave crests
    return uint8_t(sky_shades + (y - horizon) * 48 / (height - horizon) + ripple);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_backdrop FILE\n");
        return 2;
    }
    std::vector<uint8_t> file = {0x0A, 5, 1, 8}; // PCX, version 5, run-length coded, 8 bits
    for (int v : {0, 0, width - 1, height - 1, 72, 72}) put_word(file, v);
    file.resize(65, 0);    // the unused 16-colour palette and a reserved byte
    file.push_back(1);     // one plane
    put_word(file, width); // bytes per row: even already
    file.resize(128, 0);

    std::vector<uint8_t> row(width);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[x] = colour_at(x, y);
        encode_row(file, row.data());
    }

    file.push_back(0x0C); // the 256-colour palette follows, 0..255 per component
    for (int i = 0; i < 256; ++i) {
        int r = 0, g = 0, b = 0;
        if (i < sky_shades) { // deep blue at the top to orange at the horizon
            int t = i * 255 / sky_shades;
            r = 40 + t * 3 / 4, g = 20 + t / 3, b = 90 - t / 4;
        } else if (i < sky_shades + 64) { // the sea, lighter towards the viewer
            int t = (i - sky_shades) * 3;
            g = 30 + t / 2, b = 60 + t;
        } else if (i == cube_colour) {
            r = g = b = 255;
        }
        for (int c : {r, g, b}) file.push_back(uint8_t(c));
    }

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
        std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
