// The README's recipe for making a wallpaper of one's own picture with
// netpbm, run as written, and its result read by the library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "tests/support/graphics.h"
#include "tests/support/temp_dir.h"
#include <korvel/korvel.h>

namespace {

// The command in README.md, word for word.
const char* const recipe =
    "pngtopnm photo.png | pamscale -width 320 | pnmquant 256 | ppmtopcx -8bit > bulge_wp.003";

// An unset PATH is searched as an empty list and finds nothing; empty entries are skipped.
bool on_path(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    return false;
}

struct Ppm {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Gives an empty picture, 0 by 0, for a file that can't be read, another format or a maxval other
// than 255; the caller's check of the width then stops the test.
Ppm read_ppm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Ppm p;
    in >> magic >> p.width >> p.height >> maxval;
    // Exactly one whitespace byte ends the header. Skipping more could swallow pixel bytes that
    // happen to look like spaces.
    in.get();
    if (magic != "P6" || maxval != 255) return {};
    p.rgb.resize(size_t(p.width) * size_t(p.height) * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    return p;
}

// Returns nothing because ASSERT_EQ can only be used in a void function. The shell is needed for
// the pipes and redirections in the commands.
void shell(const std::string& command, const std::string& dir) {
    harness::ChildResult r = harness::run_program("/bin/sh", {"-c", command}, {}, dir);
    ASSERT_EQ(r.status, 0) << command << "\n" << r.err;
}

TEST(WallpaperRecipe, ConvertedPictureLoadsExactly) {
    std::ifstream readme(std::string(KORVEL_SOURCE_DIR) + "/README.md");
    std::string text{std::istreambuf_iterator<char>(readme), std::istreambuf_iterator<char>()};
    // With the newline added, a README command that carries on past the recipe's end doesn't
    // match.
    ASSERT_NE(text.find(std::string(recipe) + "\n"), std::string::npos)
        << "the README no longer gives this recipe";

    for (const char* tool :
         {"pnmtopng", "pngtopnm", "pamscale", "pnmquant", "ppmtopcx", "pcxtoppm"})
        if (!on_path(tool))
            GTEST_SKIP() << tool << " is not installed: the README's wallpaper recipe needs "
                         << "netpbm (scripts/deps installs it)";

    // A photo of odd width, with gradients and stripes in many colours.
    test::TempDir dir;
    const int w = 203, h = 77;
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ppm += char(x * 255 / (w - 1));
            // A checkerboard of 6-pixel squares: 230 where the sum is odd, else a ramp down the
            // picture that ends at 76 * 3 = 228 and so fits a byte.
            ppm += char((x / 6 + y / 6) % 2 ? 230 : y * 3);
            ppm += char(255 - y * 255 / (h - 1));
        }
    dir.write("photo.ppm", std::vector<uint8_t>(ppm.begin(), ppm.end()));
    shell("pnmtopng photo.ppm > photo.png", dir.path());
    shell(recipe, dir.path());
    // The converter's own reading of what it wrote, to compare against.
    shell("pcxtoppm bulge_wp.003 > check.ppm 2>/dev/null", dir.path());
    Ppm expected = read_ppm(dir.file("check.ppm"));
    ASSERT_EQ(expected.width, 320);
    // The height scales with the width and is rounded down: 24640 / 203 gives 121.
    ASSERT_EQ(expected.height, 77 * 320 / 203);

    test::start_generic_graphics();
    std::string wallpaper = dir.file("bulge_wp.003");
    Bitmap* b = gfx.load_pcx(wallpaper.c_str());
    ASSERT_NE(b, nullptr);
    // The loop below indexes the expected pixels by the bitmap's size, so both sizes must agree
    // before it starts.
    ASSERT_EQ(b->width, expected.width);
    ASSERT_EQ(b->height, expected.height);
    uint8_t palette[768];
    gfx.read_pcx_palette(wallpaper.c_str(), palette);
    for (int y = 0; y < b->height; ++y)
        for (int x = 0; x < b->width; ++x) {
            // Colours are compared, not indexes, since the PPM holds no indexes. Its 8-bit
            // components are cut to the palette's 6 bits.
            const uint8_t* rgb = palette + 3 * b->pixels[y * b->width + x];
            const uint8_t* want = &expected.rgb[size_t(y * expected.width + x) * 3];
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(rgb[k], want[k] >> 2) << "pixel " << x << ", " << y;
        }
    shutdown();
}

} // namespace
