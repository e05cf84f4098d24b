// The window's picture sent straight to an X server, in memory shared with
// it where it can be (else in the requests themselves), then flushed. SDL's
// window surface waits for the server to answer after every update, which
// is a wake-up a frame of its own; here nothing waits for the server, so
// the frame's one wake-up is its wait for the next retrace.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/devices/vga/dac_colour.h"
#include "pc/front_ends/common/update_rects.h"

struct SDL_Window;

namespace pc {

class X11Picture {
  public:
    // For a window on X11 with a visual of 8 bits a channel in 32-bit
    // pixels; null otherwise (another display system, another visual).
    static std::unique_ptr<X11Picture> for_window(SDL_Window* window);
    ~X11Picture();
    X11Picture(const X11Picture&) = delete;
    X11Picture& operator=(const X11Picture&) = delete;

    // Makes the pixels width x height, the window's size; true when they
    // were made anew (their content is then lost).
    bool resize(int width, int height);
    uint32_t* pixels() { return data_; }
    size_t pitch() const { return pitch_; } // in pixels
    int width() const { return width_; }
    int height() const { return height_; }
    ChannelOrder order() const { return order_; }

    // Sends these rectangles of the pixels to the window.
    void send(const std::vector<Drawn>& rects);
    void send_all();

  private:
    X11Picture() = default;
    void send(int x, int y, int w, int h);
    void drop_image();

    void* display_ = nullptr; // Display*
    unsigned long window_ = 0;
    void* gc_ = nullptr;     // GC
    void* visual_ = nullptr; // Visual*
    int depth_ = 0;
    void* image_ = nullptr; // XImage* over pixels_
    ChannelOrder order_{};
    bool use_shm_ = false;
    void* shared_ = nullptr;       // XShmSegmentInfo* of the pixels, when shared
    std::vector<uint32_t> pixels_; // the pixels, when not shared
    uint32_t* data_ = nullptr;
    size_t pitch_ = 0;
    int width_ = 0, height_ = 0;
};

} // namespace pc
