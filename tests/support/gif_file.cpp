/*
 * Decodes a whole GIF with giflib, then replays its images in order onto one canvas of colour
 * indexes, storing a copy of the canvas with each frame. A file that cannot be opened or decoded
 * returns at once with giflib's error text; an image that breaks the expected form stops the
 * replay, leaving ok false and the earlier frames in place.
 */
#include "tests/support/gif_file.h"

#include <gif_lib.h>

namespace test {

namespace {
std::vector<std::array<uint8_t, 3>> table(const ColorMapObject* map) {
    std::vector<std::array<uint8_t, 3>> colours;
    for (int i = 0; i < map->ColorCount; ++i)
        colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    return colours;
}
} // namespace

GifFile read_gif(const std::string& path) {
    GifFile out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        out.error = GifErrorString(error);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        out.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return out;
    }
    out.width = uint32_t(gif->SWidth);
    out.height = uint32_t(gif->SHeight);
    std::vector<uint8_t> canvas(size_t(out.width) * out.height, 0);
    out.ok = true;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        GifFrame f;
        f.x = uint32_t(d.Left);
        f.y = uint32_t(d.Top);
        f.w = uint32_t(d.Width);
        f.h = uint32_t(d.Height);
        // This check keeps the copy below inside the canvas: in a picture 320 wide, x 300 with
        // width 40 reaches 340 and is refused.
        if (f.x + f.w > out.width || f.y + f.h > out.height || d.Interlace) {
            out.ok = false;
            out.error = "frame " + std::to_string(i) + " lies outside the picture or is interlaced";
            break;
        }
        GraphicsControlBlock control{};
        // An image without a control block keeps a delay of 0 and skips the disposal test.
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            f.delay = control.DelayTime;
            if (control.DisposalMode != DISPOSE_DO_NOT) {
                out.ok = false;
                out.error = "frame " + std::to_string(i) + " is disposed of";
                break;
            }
        }
        f.local_table = d.ColorMap != nullptr;
        // A frame's own table wins over the shared one; with neither, the palette stays empty.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (map) f.palette = table(map);
        for (uint32_t y = 0; y < f.h; ++y)
            for (uint32_t x = 0; x < f.w; ++x)
                canvas[size_t(f.y + y) * out.width + f.x + x] =
                    image.RasterBits[size_t(y) * f.w + x];
        // Copied, not moved, because the next frame draws over this canvas.
        f.pixels = canvas;
        out.frames.push_back(std::move(f));
    }
    DGifCloseFile(gif, &error);
    return out;
}

} // namespace test
