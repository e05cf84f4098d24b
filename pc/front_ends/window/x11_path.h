// Drawing on the CPU straight to an X server (x11_picture.h): the frame is
// scaled into the shared picture and only the rectangles that changed are
// sent.
#pragma once
#include <memory>
#include <vector>

#include "pc/front_ends/common/sharp_scaler.h"
#include "pc/front_ends/window/drawing_path.h"
#include "pc/front_ends/window/x11_picture.h"

struct SDL_Window;

namespace pc {

class X11Path final : public DrawingPath {
  public:
    // For a window on X11 with a visual the picture can be sent in; null
    // otherwise.
    static std::unique_ptr<X11Path> for_window(SDL_Window* window);
    bool draw(const Frame& frame, ShownFrame& shown) override;

  private:
    X11Path(SDL_Window* window, std::unique_ptr<X11Picture> picture)
        : window_(window), picture_(std::move(picture)) {}

    SDL_Window* window_;
    std::unique_ptr<X11Picture> picture_;
    SharpScaler scaler_;
    std::vector<Drawn> rects_;
};

} // namespace pc
