/*
 * Draws a frame with SDL's renderer in two scalings: the indexed pixels become ARGB in a streaming
 * texture of the frame's own size, that is enlarged by whole factors into a target texture, and
 * the target is stretched linearly into the letterboxed picture. Both textures are kept between
 * draws and remade only when their sizes change. A texture that cannot be made or locked ends the
 * path for good: the renderer goes, and later draws return false.
 */
#include "pc/front_ends/window/renderer_path.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>

#include "pc/devices/vga/dac_colour.h"
#include "pc/front_ends/common/sharp_scaler.h"
#include "pc/front_ends/common/window_geometry.h"

namespace pc {

std::unique_ptr<RendererPath> RendererPath::for_window(SDL_Window* window, bool refuse_textures) {
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) return nullptr;
    return std::unique_ptr<RendererPath>(new RendererPath(renderer, refuse_textures));
}

// The path takes ownership of `renderer` and destroys it in its destructor or in give_up.
std::unique_ptr<RendererPath> RendererPath::over(SDL_Renderer* renderer) {
    return std::unique_ptr<RendererPath>(new RendererPath(renderer, false));
}

RendererPath::~RendererPath() {
    if (stage_) SDL_DestroyTexture(stage_);
    if (source_) SDL_DestroyTexture(source_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

// With refuse_textures_ set it fails as SDL would, error text included, so the caller takes the
// same give_up route.
SDL_Texture* RendererPath::make_texture(int access, uint32_t w, uint32_t h) {
    if (refuse_textures_) {
        SDL_SetError("out of video memory");
        return nullptr;
    }
    return SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, int(w), int(h));
}

// SDL_GetError is read before the destroy calls, which could replace its text. The nulled pointers
// keep the destructor from freeing anything twice and make draw return at its first test.
bool RendererPath::give_up(const char* why) {
    std::fprintf(stderr, "korvel: the window's renderer %s (%s); drawing on the CPU instead\n", why,
                 SDL_GetError());
    std::fflush(stderr);
    if (stage_) SDL_DestroyTexture(stage_);
    if (source_) SDL_DestroyTexture(source_);
    SDL_DestroyRenderer(renderer_);
    stage_ = source_ = nullptr;
    renderer_ = nullptr;
    stage_w_ = stage_h_ = 0;
    return false;
}

bool RendererPath::draw(const Frame& frame, ShownFrame& shown) {
    if (!renderer_) return false;
    // An empty frame clears the window to black and must leave here, since the factors below
    // divide by its width and height.
    if (frame.width == 0 || frame.height == 0) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        shown.shown(frame);
        return true;
    }
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    Rect picture = letterbox(out_w, out_h);

    int source_w = 0, source_h = 0;
    if (source_) SDL_QueryTexture(source_, nullptr, nullptr, &source_w, &source_h);
    if (!source_ || uint32_t(source_w) != frame.width || uint32_t(source_h) != frame.height) {
        if (source_) SDL_DestroyTexture(source_);
        source_ = make_texture(SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
        if (!source_) return give_up("cannot make a texture");
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        stage_w_ = stage_h_ = 0;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    uint32_t limit_w = info.max_texture_width > 0 ? uint32_t(info.max_texture_width) : 4096;
    uint32_t limit_h = info.max_texture_height > 0 ? uint32_t(info.max_texture_height) : 4096;
    // The stage has to fit the largest texture: with a limit of 4096, a frame 320 wide is enlarged
    // at most 12 times (3840). The floor of 1 covers a quotient of 0, when the frame exceeds the
    // limit.
    uint32_t kx = std::max<uint32_t>(
        1, std::min(sharp_factor(frame.width, uint32_t(picture.w)), limit_w / frame.width));
    uint32_t ky = std::max<uint32_t>(
        1, std::min(sharp_factor(frame.height, uint32_t(picture.h)), limit_h / frame.height));
    if (!stage_ || stage_w_ != kx * frame.width || stage_h_ != ky * frame.height) {
        if (stage_) SDL_DestroyTexture(stage_);
        stage_w_ = kx * frame.width;
        stage_h_ = ky * frame.height;
        stage_ = make_texture(SDL_TEXTUREACCESS_TARGET, stage_w_, stage_h_);
        if (!stage_) return give_up("cannot make a texture");
        SDL_SetTextureScaleMode(stage_, SDL_ScaleModeLinear);
    }

    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(source_, nullptr, &locked, &pitch) != 0)
        return give_up("cannot fill its texture");
    // The pitch of a 32-bit texture is a whole number of pixels.
    frame_to_host(frame, host_colours(frame.palette, argb_order), static_cast<uint32_t*>(locked),
                  size_t(pitch) / sizeof(uint32_t));
    SDL_UnlockTexture(source_);

    // Whole factors with nearest neighbour, then linear to the final size.
    SDL_SetRenderTarget(renderer_, stage_);
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    // Back to the window itself; the clear then blackens the bars around the picture.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect to{picture.x, picture.y, picture.w, picture.h};
    SDL_RenderCopy(renderer_, stage_, nullptr, &to);
    SDL_RenderPresent(renderer_);
    // The GPU redraws the whole picture every time.
    shown.shown(frame);
    return true;
}

} // namespace pc
