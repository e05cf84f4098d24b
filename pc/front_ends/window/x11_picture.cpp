#include "pc/front_ends/window/x11_picture.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(KORVEL_WINDOW_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#define KORVEL_X11_PICTURE 1
#endif

namespace pc {

#if defined(KORVEL_X11_PICTURE)

namespace {

// The shift of an 8-bit channel's mask, or -1 when it is not one.
int channel_shift(unsigned long mask) {
    for (int shift = 0; shift <= 24; shift += 8)
        if (mask == 0xFFul << shift) return shift;
    return -1;
}

} // namespace

std::unique_ptr<X11Picture> X11Picture::for_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* display = info.info.x11.display;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return nullptr;
    Visual* visual = attributes.visual;
    const int r = channel_shift(visual->red_mask), g = channel_shift(visual->green_mask),
              b = channel_shift(visual->blue_mask);
    // SDL sets up a direct-colour visual with a linear colour map: the
    // pixels are the colours, as in true colour.
    const bool direct = visual->c_class == TrueColor || visual->c_class == DirectColor;
    if (!direct || attributes.depth < 24 || r < 0 || g < 0 || b < 0) return nullptr;
    std::unique_ptr<X11Picture> p(new X11Picture);
    p->display_ = display;
    p->window_ = info.info.x11.window;
    p->visual_ = visual;
    p->depth_ = attributes.depth;
    p->gc_ = XCreateGC(display, p->window_, 0, nullptr);
    // Shared memory reaches only a server on this machine.
    const char* name = DisplayString(display);
    p->use_shm_ = XShmQueryExtension(display) && name && name[0] == ':';
    if (!p->gc_) return nullptr;
    // Bits outside the three channels are set: opaque where they are alpha.
    const uint32_t channels = uint32_t(visual->red_mask | visual->green_mask | visual->blue_mask);
    p->order_ =
        ChannelOrder{uint8_t(r), uint8_t(g), uint8_t(b), attributes.depth == 32 ? ~channels : 0u};
    return p;
}

X11Picture::~X11Picture() {
    drop_image();
    if (gc_) XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
}

void X11Picture::drop_image() {
    if (!image_) return;
    auto* display = static_cast<Display*>(display_);
    auto* image = static_cast<XImage*>(image_);
    if (shared_) {
        auto* segment = static_cast<XShmSegmentInfo*>(shared_);
        XShmDetach(display, segment);
        // The server lets go of the segment before it goes.
        XSync(display, False);
        shmdt(segment->shmaddr);
        delete segment;
        shared_ = nullptr;
    }
    image->data = nullptr; // the pixels are not the image's to free
    XDestroyImage(image);
    image_ = nullptr;
}

bool X11Picture::resize(int width, int height) {
    if (image_ && width == width_ && height == height_) return false;
    drop_image();
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
    auto* display = static_cast<Display*>(display_);
    auto* visual = static_cast<Visual*>(visual_);
    XImage* image = nullptr;
    if (use_shm_) {
        // The server reads the pixels from memory shared with it, as they
        // are when it takes the request. A pixel changed after that is in
        // a later request, so the window ends up with every frame as drawn
        // without waiting for the server to answer.
        auto* segment = new XShmSegmentInfo{};
        image = XShmCreateImage(display, visual, unsigned(depth_), ZPixmap, nullptr, segment,
                                unsigned(width_), unsigned(height_));
        if (image)
            segment->shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height_),
                                    IPC_CREAT | 0600);
        if (image && segment->shmid >= 0) {
            segment->shmaddr = image->data = static_cast<char*>(shmat(segment->shmid, nullptr, 0));
            segment->readOnly = False;
            if (segment->shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, segment)) {
                XSync(display, False);
                // Gone with the last detach: nothing is left behind.
                shmctl(segment->shmid, IPC_RMID, nullptr);
                shared_ = segment;
            } else {
                if (segment->shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment->shmaddr);
                shmctl(segment->shmid, IPC_RMID, nullptr);
            }
        }
        if (!shared_) {
            delete segment;
            if (image) {
                image->data = nullptr;
                XDestroyImage(image);
            }
            image = nullptr;
            use_shm_ = false;
        }
    }
    if (shared_) {
        pixels_.clear();
        data_ = reinterpret_cast<uint32_t*>(image->data);
        pitch_ = size_t(image->bytes_per_line) / 4;
        std::fill(data_, data_ + pitch_ * size_t(height_), 0u);
    } else {
        pixels_.assign(size_t(width_) * size_t(height_), 0);
        data_ = pixels_.data();
        pitch_ = size_t(width_);
        image = XCreateImage(display, visual, unsigned(depth_), ZPixmap, 0,
                             reinterpret_cast<char*>(data_), unsigned(width_), unsigned(height_),
                             32, width_ * 4);
    }
    if (image) {
        // The pixels are host words; Xlib turns them round if the server
        // wants the other order.
        image->byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
    }
    image_ = image;
    return true;
}

void X11Picture::send(int x, int y, int w, int h) {
    if (!image_ || w <= 0 || h <= 0) return;
    if (shared_)
        XShmPutImage(static_cast<Display*>(display_), window_, static_cast<GC>(gc_),
                     static_cast<XImage*>(image_), x, y, x, y, unsigned(w), unsigned(h), False);
    else
        XPutImage(static_cast<Display*>(display_), window_, static_cast<GC>(gc_),
                  static_cast<XImage*>(image_), x, y, x, y, unsigned(w), unsigned(h));
}

void X11Picture::send(const std::vector<Drawn>& rects) {
    for (const Drawn& d : rects) send(int(d.x0), int(d.y0), int(d.x1 - d.x0), int(d.y1 - d.y0));
    XFlush(static_cast<Display*>(display_));
}

void X11Picture::send_all() {
    send(0, 0, width_, height_);
    XFlush(static_cast<Display*>(display_));
}

#else

std::unique_ptr<X11Picture> X11Picture::for_window(SDL_Window*) {
    return nullptr;
}
X11Picture::~X11Picture() = default;
void X11Picture::drop_image() {}
bool X11Picture::resize(int, int) {
    return false;
}
void X11Picture::send(int, int, int, int) {}
void X11Picture::send(const std::vector<Drawn>&) {}
void X11Picture::send_all() {}

#endif

} // namespace pc
