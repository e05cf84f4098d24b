#include "pc/front_ends/window/help_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <imgui.h>

namespace pc {

namespace {

// The panel's own font (Dear ImGui's built-in one, a pixel font of 13
// lines), rasterised once: the picture's text is the panel's text.
struct PixelFont {
    ImFontAtlas atlas;
    ImFont* font = nullptr;
    unsigned char* alpha = nullptr;
    int atlas_w = 0, atlas_h = 0;

    PixelFont() {
        font = atlas.AddFontDefault();
        atlas.GetTexDataAsAlpha8(&alpha, &atlas_w, &atlas_h);
    }
    int line_height() const { return int(std::ceil(font->FontSize)) + 2; }
    int advance() const { return int(std::lround(font->FindGlyph('M')->AdvanceX)); }
};

const PixelFont& pixel_font() {
    static const PixelFont font;
    return font;
}

// A colour's squared distance from another, in the DAC's 6-bit values.
int distance(const std::array<uint8_t, 768>& palette, int a, int b) {
    int d = 0;
    for (int c = 0; c < 3; ++c) {
        const int e = int(palette[size_t(a * 3 + c)]) - int(palette[size_t(b * 3 + c)]);
        d += e * e;
    }
    return d;
}

// Space around the text, in lines of the font.
constexpr int margin = 1;

} // namespace

Frame help_overlay(const Frame& picture, const std::vector<std::string>& lines, uint32_t width,
                   uint32_t height) {
    Frame out;
    out.number = picture.number;
    out.start_address = picture.start_address;
    out.width = width;
    out.height = height;
    out.palette = picture.palette;
    out.pixels.assign(size_t(width) * height, 0);
    if (width == 0 || height == 0) return out;

    // The two colours the picture uses least carry the box and the text;
    // where the picture has them, it shows the nearest other colour.
    std::array<uint32_t, 256> uses{};
    for (uint8_t p : picture.pixels) ++uses[p];
    std::array<uint8_t, 256> order{};
    for (int i = 0; i < 256; ++i) order[size_t(i)] = uint8_t(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint8_t a, uint8_t b) { return uses[a] < uses[b]; });
    const uint8_t box = order[0], ink = order[1];
    std::array<uint8_t, 256> shown{};
    for (int i = 0; i < 256; ++i) shown[size_t(i)] = uint8_t(i);
    for (uint8_t taken : {box, ink}) {
        int best = -1;
        for (int i = 0; i < 256; ++i)
            if (i != box && i != ink &&
                (best < 0 || distance(out.palette, taken, i) < distance(out.palette, taken, best)))
                best = i;
        shown[taken] = uint8_t(best);
    }
    const uint8_t box_colour[3] = {0, 0, 16}, ink_colour[3] = {63, 63, 63};
    for (int c = 0; c < 3; ++c) {
        out.palette[size_t(box * 3 + c)] = box_colour[c];
        out.palette[size_t(ink * 3 + c)] = ink_colour[c];
    }

    // The picture, each of the window's pixels from the frame's pixel under it.
    if (picture.width && picture.height) {
        std::vector<uint32_t> column(width);
        for (uint32_t x = 0; x < width; ++x)
            column[x] = uint32_t(uint64_t(x) * picture.width / width);
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* from = picture.pixels.data() +
                                  size_t(uint64_t(y) * picture.height / height) * picture.width;
            uint8_t* to = out.pixels.data() + size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x) to[x] = shown[from[column[x]]];
        }
    }

    // The largest whole size of the font at which the list fits.
    const PixelFont& font = pixel_font();
    size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    const int cell_w = font.advance(), cell_h = font.line_height();
    const int text_w = int(longest) * cell_w + 2 * margin * cell_w;
    const int text_h = (int(lines.size()) + 2 * margin) * cell_h;
    int scale = 1;
    while (text_w * (scale + 1) <= int(width) && text_h * (scale + 1) <= int(height)) ++scale;
    const int box_w = std::min(int(width), text_w * scale),
              box_h = std::min(int(height), text_h * scale);
    const int left = (int(width) - box_w) / 2, top = (int(height) - box_h) / 2;
    for (int y = top; y < top + box_h; ++y)
        std::fill_n(out.pixels.data() + size_t(y) * width + size_t(left), size_t(box_w), box);

    // The text, glyph by glyph from the font's atlas, each of its pixels a
    // square of `scale`; what falls outside the box is left out.
    auto plot = [&](int x, int y) {
        if (x < left || y < top || x >= left + box_w || y >= top + box_h) return;
        out.pixels[size_t(y) * width + size_t(x)] = ink;
    };
    for (size_t row = 0; row < lines.size(); ++row) {
        const int base_y = top + (int(row) + margin) * cell_h * scale;
        int pen_x = left + margin * cell_w * scale;
        for (unsigned char ch : lines[row]) {
            const ImFontGlyph* g = font.font->FindGlyph(ImWchar(ch < 0x80 ? ch : '?'));
            if (g && g->Visible) {
                const int gx = int(std::lround(g->U0 * float(font.atlas_w))),
                          gy = int(std::lround(g->V0 * float(font.atlas_h)));
                const int gw = int(std::lround(g->X1 - g->X0)),
                          gh = int(std::lround(g->Y1 - g->Y0));
                const int ox = int(std::lround(g->X0)), oy = int(std::lround(g->Y0));
                for (int v = 0; v < gh; ++v)
                    for (int u = 0; u < gw; ++u) {
                        if (font.alpha[size_t(gy + v) * size_t(font.atlas_w) + size_t(gx + u)] <
                            128)
                            continue;
                        for (int sy = 0; sy < scale; ++sy)
                            for (int sx = 0; sx < scale; ++sx)
                                plot(pen_x + (ox + u) * scale + sx, base_y + (oy + v) * scale + sy);
                    }
            }
            pen_x += cell_w * scale;
        }
    }
    return out;
}

} // namespace pc
