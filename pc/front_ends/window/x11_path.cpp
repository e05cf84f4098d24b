/*
 * Fits the shared picture to the window, scales each frame into its letterboxed part and sends the
 * result to the server. What ShownFrame holds decides between a full redraw and an update by
 * rectangles, and it is told of the new frame last.
 */
#include "pc/front_ends/window/x11_path.h"

#include <SDL.h>
#include <algorithm>

#include "pc/front_ends/common/window_geometry.h"

namespace pc {

std::unique_ptr<X11Path> X11Path::for_window(SDL_Window* window) {
    auto picture = X11Picture::for_window(window);
    if (!picture) return nullptr;
    return std::unique_ptr<X11Path>(new X11Path(window, std::move(picture)));
}

bool X11Path::draw(const Frame& frame, ShownFrame& shown) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // Pixels made anew are all zero, so this comes before the question whether to draw whole.
    if (picture_->resize(w, h)) shown.lose();
    const bool whole = shown.must_draw_whole();
    Rect picture = letterbox(picture_->width(), picture_->height());
    const size_t pitch = picture_->pitch();
    uint32_t* pixels = picture_->pixels();
    // The scaler is given only the letterboxed part; the borders get their pixels here.
    if (whole)
        std::fill(pixels, pixels + pitch * size_t(picture_->height()),
                  picture_->order().fixed_bits);
    Drawn drawn = scaler_.draw(frame, host_colours(frame.palette, picture_->order()),
                               pixels + size_t(picture.y) * pitch + size_t(picture.x), pitch,
                               uint32_t(picture.w), uint32_t(picture.h), shown.on_show());
    if (whole) {
        picture_->send_all();
    } else if (!drawn.empty()) {
        rects_.clear();
        // The scaler counts from the letterbox corner, the window from its own: with picture.x 40,
        // columns 0 to 16 become 40 to 56.
        for (const Drawn& d : scaler_.drawn_rects())
            rects_.push_back({d.x0 + uint32_t(picture.x), d.y0 + uint32_t(picture.y),
                              d.x1 + uint32_t(picture.x), d.y1 + uint32_t(picture.y)});
        picture_->send(rects_);
    }
    // The scaler knows the rows that changed.
    shown.shown(frame, [this](uint32_t r) { return scaler_.row_differed(r); });
    return true;
}

} // namespace pc
