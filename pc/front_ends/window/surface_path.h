// Drawing on the CPU into SDL's window surface: the frame is scaled into the
// surface (or, for a surface whose channels are not 8 bits each in 32, into
// a copy that is converted to it) and only the rectangles that changed are
// sent to the display.
#pragma once
#include <SDL_rect.h>

#include <vector>

#include "pc/front_ends/common/sharp_scaler.h"
#include "pc/front_ends/window/drawing_path.h"

struct SDL_Window;
struct SDL_Surface;

namespace pc {

class SurfacePath final : public DrawingPath {
  public:
    explicit SurfacePath(SDL_Window* window) : window_(window) {}
    ~SurfacePath() override;
    SurfacePath(const SurfacePath&) = delete;
    SurfacePath& operator=(const SurfacePath&) = delete;

    bool draw(const Frame& frame, ShownFrame& shown) override;

  private:
    SDL_Window* window_;
    SDL_Surface* staging_ = nullptr; // for window surfaces of other depths
    SharpScaler scaler_;
    std::vector<SDL_Rect> rects_;
};

} // namespace pc
