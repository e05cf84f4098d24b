// mkwallpaper DIR: draws the wallpapers the bulge program ships with and
// writes them into DIR as bulge_wp.000, bulge_wp.001, ... Each picture is
// full of fine lines, rings and strong colour, so that the lens's
// magnification is plain to see wherever it goes.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tools/command_line.h"
#include "tools/pcx_writer.h"

namespace {

const command_line::Tool tool{
    "mkwallpaper", "usage: mkwallpaper DIRECTORY",
    "Draws the wallpapers the bulge program ships with into DIRECTORY, as\n"
    "bulge_wp.000, bulge_wp.001 and bulge_wp.002: a full-screen picture of rings\n"
    "under a grid, a checkerboard tile and a bullseye tile of odd width. Each file\n"
    "is replaced only once the whole picture is written.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"};

using pcx_writer::Palette;
using pcx_writer::Picture;

// The shared palette: black, white and fourteen greys, then 120 hues around
// the colour wheel at full strength and the same 120 hues at half strength.
constexpr int black = 0;
constexpr int white = 1;
constexpr int grey_first = 2;
constexpr int hues = 120;
constexpr int bright_first = 16;
constexpr int dark_first = bright_first + hues;

int bright(int hue) {
    return bright_first + ((hue % hues) + hues) % hues;
}
int dark(int hue) {
    return dark_first + ((hue % hues) + hues) % hues;
}

Palette make_palette() {
    Palette p{};
    auto set = [&](int i, double r, double g, double b) {
        p[size_t(3 * i)] = uint8_t(std::lround(r * 255));
        p[size_t(3 * i + 1)] = uint8_t(std::lround(g * 255));
        p[size_t(3 * i + 2)] = uint8_t(std::lround(b * 255));
    };
    set(black, 0, 0, 0);
    set(white, 1, 1, 1);
    for (int i = 0; i < 14; ++i) {
        double v = (i + 1) / 15.0;
        set(grey_first + i, v, v, v);
    }
    for (int h = 0; h < hues; ++h) {
        // Hue to a fully saturated colour: six sectors of the wheel.
        double x = h * 6.0 / hues;
        int sector = int(x);
        double f = x - sector;
        double r = 0, g = 0, b = 0;
        switch (sector) {
        case 0: r = 1, g = f; break;
        case 1: r = 1 - f, g = 1; break;
        case 2: g = 1, b = f; break;
        case 3: g = 1 - f, b = 1; break;
        case 4: r = f, b = 1; break;
        default: r = 1, b = 1 - f; break;
        }
        set(bright_first + h, r, g, b);
        set(dark_first + h, r * 0.45, g * 0.45, b * 0.45);
    }
    return p;
}

Picture draw(int32_t width, int32_t height, uint8_t pad,
             const std::function<int(int32_t x, int32_t y)>& colour_at) {
    Picture pic;
    pic.width = width;
    pic.height = height;
    pic.pad = pad;
    pic.palette = make_palette();
    pic.pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pic.pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(colour_at(x, y));
    return pic;
}

constexpr double pi = 3.14159265358979323846;

// Full screen: rainbow rings around the centre, the hue turning with the
// angle, under a white grid of one-pixel lines every 20 pixels.
Picture rings_and_grid() {
    return draw(320, 240, black, [](int32_t x, int32_t y) {
        if (x % 20 == 0 || y % 20 == 0) return white;
        double dx = x - 159.5, dy = y - 119.5;
        double r = std::sqrt(dx * dx + dy * dy);
        int hue = int((std::atan2(dy, dx) + pi) / (2 * pi) * hues);
        if ((x % 20 == 10) && (y % 20 == 10)) return black; // a dot in every cell
        return (int(r / 5) % 2 == 0) ? bright(hue) : dark(hue + hues / 2);
    });
}

// A 100 x 100 tile: a checkerboard of 10-pixel squares over a diagonal
// rainbow that repeats exactly at the tile's edges, with a one-pixel black
// edge on every square.
Picture checker_tile() {
    return draw(100, 100, black, [](int32_t x, int32_t y) {
        if (x % 10 == 0 || y % 10 == 0) return black;
        int hue = int((x + y) * hues / 100);
        bool light = ((x / 10) + (y / 10)) % 2 == 0;
        return light ? bright(hue) : dark(hue + hues / 3);
    });
}

// A tile of odd width, 77 x 64: a bullseye of three-pixel rings, bright and
// dark in turn, whose hue turns around the centre and shifts from ring to
// ring, crossed by white hairlines. Its rows carry the pad byte, black, so
// the tiles stand apart by a thin dark line.
Picture bullseye_tile() {
    return draw(77, 64, black, [](int32_t x, int32_t y) {
        if (x == 38 || y == 32) return white;
        double dx = x - 38, dy = y - 32;
        int band = int(std::sqrt(dx * dx + dy * dy) / 3);
        int hue = int((std::atan2(dy, dx) + pi) / (2 * pi) * hues) + band * 8;
        return band % 2 ? dark(hue) : bright(hue);
    });
}

} // namespace

int main(int argc, char** argv) {
    return command_line::run(tool, argc, argv, [](const std::vector<std::string>& operands) {
        if (operands.size() != 1 || operands[0].empty()) return command_line::refuse(tool);
        const Picture pictures[] = {rings_and_grid(), checker_tile(), bullseye_tile()};
        int number = 0;
        for (const Picture& pic : pictures) {
            char name[32]; // room for any int, so the compiler sees no truncation
            std::snprintf(name, sizeof name, "bulge_wp.%03d", number++);
            const std::string path = operands[0] + "/" + name;
            const std::vector<uint8_t> bytes = pcx_writer::encode(pic);
            if (int status = command_line::write_output(tool, path, bytes.data(), bytes.size()))
                return status;
        }
        return 0;
    });
}
