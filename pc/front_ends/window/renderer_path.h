// Drawing on the GPU through SDL's accelerated renderer: the frame goes to a
// texture of its own size, is enlarged by whole factors with the nearest
// pixel into a second, and that is scaled linearly to the letterbox.
#pragma once
#include <cstdint>
#include <memory>

#include "pc/front_ends/window/drawing_path.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace pc {

class RendererPath final : public DrawingPath {
  public:
    // An accelerated renderer for the window, or null when there is none.
    // `refuse_textures` (tests): it can make no texture, as one out of
    // video memory.
    static std::unique_ptr<RendererPath> for_window(SDL_Window* window, bool refuse_textures);
    // Drawing with `renderer`, which it owns from then on. Tests give it a
    // software renderer over a surface of their own, whose pixels they can
    // read as they were left, where a window's drawable would not keep them.
    static std::unique_ptr<RendererPath> over(SDL_Renderer* renderer);
    ~RendererPath() override;
    RendererPath(const RendererPath&) = delete;
    RendererPath& operator=(const RendererPath&) = delete;

    // False once it has given up (a texture it cannot make or fill): it says
    // so on stderr and draws no more.
    bool draw(const Frame& frame, ShownFrame& shown) override;
    bool on_gpu() const override { return true; }

  private:
    RendererPath(SDL_Renderer* renderer, bool refuse_textures)
        : renderer_(renderer), refuse_textures_(refuse_textures) {}
    SDL_Texture* make_texture(int access, uint32_t w, uint32_t h);
    bool give_up(const char* why);

    SDL_Renderer* renderer_;
    bool refuse_textures_;
    SDL_Texture* source_ = nullptr; // the frame as it is
    SDL_Texture* stage_ = nullptr;  // the frame enlarged by whole factors
    uint32_t stage_w_ = 0, stage_h_ = 0;
};

} // namespace pc
