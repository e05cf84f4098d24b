/*
 * Keeps one Xlib connection and turns questions about other programs' windows into plain values.
 * The constructor opens the connection, the methods work through it and the destructor closes it,
 * so connected() has to be true before they are called. find_window() looks by title among the
 * children of the root window, and the id it returns is what the other methods take. Failed
 * queries come back as 0, an empty string or std::nullopt, because the error handler installed
 * here swallows X errors. Methods that change something end in XSync, so the server has handled
 * the request on return, though the program may not have reacted yet.
 */
#include "tests/support/x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/eventually.h"

namespace test {

namespace {
Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

// X errors (a window that went away while it was looked at) are answers,
// not reasons to end the test.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

// Reads _NET_WM_NAME first, up to 1024 units of 32 bits (4096 bytes), and falls back to WM_NAME
// through XFetchName when that is missing or empty. The result is empty when neither gives a name.
std::string title_of(Display* d, ::Window w) {
    Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!title.empty()) return title;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}
} // namespace

XClient::XClient(const std::string& display) {
    // The handler is set for the whole process, not just for this connection, and stays after the
    // client is gone.
    XSetErrorHandler(ignore_error);
    display_ = XOpenDisplay(display.c_str());
}

XClient::~XClient() {
    if (display_) XCloseDisplay(dpy(display_));
}

unsigned long XClient::find_window(const std::string& title) {
    Display* d = dpy(display_);
    ::Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        // A window may vanish between the tree query and this call; it is then skipped like an
        // unmapped one.
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        // The program's name, alone or before what the title says of the run.
        const std::string shown = title_of(d, children[i]);
        // "starfield" finds "starfield" and "starfield - 320x240", but not "starfield2".
        if (shown == title || shown.rfind(title + " ", 0) == 0) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

std::string XClient::title(unsigned long window) {
    return title_of(dpy(display_), window);
}

unsigned long XClient::wait_for_window(const std::string& title, double seconds) {
    unsigned long w = 0;
    eventually([&] { return (w = find_window(title)) != 0; }, seconds);
    return w;
}

std::optional<Geometry> XClient::geometry(unsigned long window) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy(display_), window, &a)) return std::nullopt;
    return Geometry{a.x, a.y, a.width, a.height};
}

std::optional<Picture> XClient::screenshot(unsigned long window) {
    auto g = geometry(window);
    if (!g) return std::nullopt;
    // XGetImage refuses a window that is not viewable or lies partly off the screen; that ends as
    // std::nullopt.
    XImage* image =
        XGetImage(dpy(display_), window, 0, 0, unsigned(g->w), unsigned(g->h), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    Picture p;
    p.w = g->w;
    p.h = g->h;
    p.rgb.resize(size_t(p.w) * size_t(p.h) * 3);
    // Scales the masked bits to 0..255: mask 0xF800 gives shift 11 and max 31, so 31 becomes 255
    // and 16 becomes 131. A zero mask must return first, as the loop needs a set bit to stop at.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        if (!mask) return uint8_t(0);
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        unsigned long v = (pixel & mask) >> shift, max = mask >> shift;
        return uint8_t(v * 255 / max);
    };
    // Masks 0xFF0000, 0xFF00 and 0xFF leave 0xFF000000. The test is on depth, not on bits stored:
    // a 24-bit picture may also take 32 bits a pixel, but its padding carries no alpha.
    const unsigned long spare =
        image->depth == 32
            ? 0xFFFFFFFFul & ~(image->red_mask | image->green_mask | image->blue_mask)
            : 0;
    if (spare) p.alpha.resize(size_t(p.w) * size_t(p.h));
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            uint8_t* to = p.rgb.data() + (size_t(y) * size_t(p.w) + size_t(x)) * 3;
            to[0] = channel(pixel, image->red_mask);
            to[1] = channel(pixel, image->green_mask);
            to[2] = channel(pixel, image->blue_mask);
            if (spare) p.alpha[size_t(y) * size_t(p.w) + size_t(x)] = channel(pixel, spare);
        }
    }
    XDestroyImage(image);
    return p;
}

unsigned long XClient::true_colour_visual(int depth) {
    XVisualInfo info{};
    if (!XMatchVisualInfo(dpy(display_), DefaultScreen(dpy(display_)), depth, TrueColor, &info))
        return 0;
    return info.visualid;
}

void XClient::request_close(unsigned long window) {
    Display* d = dpy(display_);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever that client selected.
    XSendEvent(d, window, False, NoEventMask, &e);
    XSync(d, False);
}

void XClient::resize(unsigned long window, int w, int h) {
    XResizeWindow(dpy(display_), window, unsigned(w), unsigned(h));
    XSync(dpy(display_), False);
}

void XClient::unmap(unsigned long window) {
    XUnmapWindow(dpy(display_), window);
    XSync(dpy(display_), False);
}

void XClient::map(unsigned long window) {
    XMapWindow(dpy(display_), window);
    XSync(dpy(display_), False);
}

void XClient::warp_pointer(int x, int y) {
    Display* d = dpy(display_);
    // Without a source window the move is unconditional, and the root as destination makes x and y
    // screen coordinates.
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XSync(d, False);
}

// Call this before the program makes its request, since events sent earlier are not delivered to
// this connection.
void XClient::watch_wm_requests() {
    Display* d = dpy(display_);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
}

std::optional<bool> XClient::fullscreen_request(unsigned long window, double seconds) {
    Display* d = dpy(display_);
    Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    std::optional<bool> answer;
    eventually(
        [&] {
            // XNextEvent blocks on an empty queue, so XPending is asked first to keep to the time
            // limit. Events that do not match are dropped, and those after a match stay queued for
            // the next call.
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != ClientMessage || e.xclient.window != window ||
                    e.xclient.message_type != state)
                    continue;
                // One message can change two states at once, so either slot may name fullscreen.
                if (Atom(e.xclient.data.l[1]) != fullscreen &&
                    Atom(e.xclient.data.l[2]) != fullscreen)
                    continue;
                answer = e.xclient.data.l[0] == 1; // 1 add, 0 remove
                return true;
            }
            return false;
        },
        seconds);
    return answer;
}

void XClient::move_resize(unsigned long window, int x, int y, int w, int h) {
    XMoveResizeWindow(dpy(display_), window, x, y, unsigned(w), unsigned(h));
    XSync(dpy(display_), False);
}

void XClient::sync() {
    XSync(dpy(display_), False);
}

} // namespace test
