#include "pc/front_ends/window/surface_path.h"

#include <SDL.h>
#include <optional>

#include "pc/front_ends/common/window_geometry.h"

namespace pc {

namespace {

// Where a window surface of 8 bits a channel keeps its channels; none for
// other formats, which the scaler cannot blend in place.
std::optional<ChannelOrder> channel_order(const SDL_PixelFormat& f) {
    if (f.BytesPerPixel != 4 || f.Rloss || f.Gloss || f.Bloss || f.Rshift % 8 || f.Gshift % 8 ||
        f.Bshift % 8)
        return std::nullopt;
    // Colours are opaque wherever the format has an alpha channel.
    return ChannelOrder{f.Rshift, f.Gshift, f.Bshift, f.Amask};
}

} // namespace

SurfacePath::~SurfacePath() {
    if (staging_) SDL_FreeSurface(staging_);
}

bool SurfacePath::draw(const Frame& frame, ShownFrame& shown) {
    SDL_Surface* screen = SDL_GetWindowSurface(window_);
    if (!screen) return false;
    // The CPU blends 8-bit channels packed in 32 bits; a window of another
    // format gets them through a converting copy.
    SDL_Surface* target = screen;
    std::optional<ChannelOrder> order = channel_order(*screen->format);
    if (!order) {
        if (!staging_ || staging_->w != screen->w || staging_->h != screen->h) {
            if (staging_) SDL_FreeSurface(staging_);
            staging_ = SDL_CreateRGBSurfaceWithFormat(0, screen->w, screen->h, 32,
                                                      SDL_PIXELFORMAT_XRGB8888);
            if (!staging_) return false;
            shown.lose();
        }
        target = staging_;
        order = xrgb_order;
    }
    const bool whole = shown.must_draw_whole();
    Rect picture = letterbox(target->w, target->h);
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    size_t pitch = size_t(target->pitch) / 4;
    uint32_t* pixels = static_cast<uint32_t*>(target->pixels);
    // Only the rows that changed are drawn and sent, unless the window's
    // content was lost or moved.
    Drawn drawn = scaler_.draw(frame, host_colours(frame.palette, *order),
                               pixels + size_t(picture.y) * pitch + size_t(picture.x), pitch,
                               uint32_t(picture.w), uint32_t(picture.h), shown.on_show());
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (target != screen) SDL_BlitSurface(target, nullptr, screen, nullptr);
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (!drawn.empty()) {
        // What changed, as a few rectangles: their bounding box would have
        // the display server copy most of the picture for a few stars.
        rects_.clear();
        for (const Drawn& d : scaler_.drawn_rects())
            rects_.push_back(
                {picture.x + int(d.x0), picture.y + int(d.y0), int(d.x1 - d.x0), int(d.y1 - d.y0)});
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
    }
    // The scaler knows the rows that changed.
    shown.shown(frame, [this](uint32_t r) { return scaler_.row_differed(r); });
    return true;
}

} // namespace pc
