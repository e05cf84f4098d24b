// A small X client to look at and act on the windows a program opens on a
// virtual X server of the test's own (harness/x_server.h): find them by
// title, read their size and picture, send the close request a window
// manager sends, move the pointer.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test {

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

// 8-bit R, G, B of every pixel, rows top to bottom; for a window of 32
// bits a pixel, the bits outside the three channels too, as an 8-bit
// alpha (255: opaque where a compositor blends by them).
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> alpha; // empty below 32 bits
    const uint8_t* at(int x, int y) const {
        return rgb.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
    }
};

class XClient {
  public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool connected() const { return display_ != nullptr; }

    // A viewable top-level window with this title, or one that goes on
    // after it with a space ("starfield - 320x240 ..."), or 0.
    unsigned long find_window(const std::string& title);
    // The window's title (_NET_WM_NAME).
    std::string title(unsigned long window);
    // Waits up to `seconds` for such a window.
    unsigned long wait_for_window(const std::string& title, double seconds);
    std::optional<Geometry> geometry(unsigned long window);
    std::optional<Picture> screenshot(unsigned long window);
    // A true-colour visual of `depth` bits on the screen (its id, as
    // SDL_VIDEO_X11_VISUALID takes it), or 0.
    unsigned long true_colour_visual(int depth);
    // What a window manager sends when the close button is pressed.
    void request_close(unsigned long window);
    void resize(unsigned long window, int w, int h);
    void unmap(unsigned long window);
    void map(unsigned long window);
    // Window manager requests: after watch_wm_requests(), the next request
    // to put `window` into fullscreen (true) or out of it (false), if one
    // comes within `seconds`.
    void watch_wm_requests();
    std::optional<bool> fullscreen_request(unsigned long window, double seconds);
    void move_resize(unsigned long window, int x, int y, int w, int h);
    // Moves the pointer to a place on the screen.
    void warp_pointer(int x, int y);
    void sync();

  private:
    void* display_ = nullptr; // Display*
};

} // namespace test
