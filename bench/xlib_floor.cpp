// xlib_floor MODE WIDTH HEIGHT FRAMES [CHANGES]
//
// The least a program can do to show frames in an X window with plain Xlib:
// a WIDTH x HEIGHT window whose picture is in memory shared with the server
// (MIT-SHM), drawn on the CPU, at the 59.71 frames a second of mode 1, each
// frame ended by one timed wait on the connection. The floor beside
// bench/window_floor.cpp's SDL2 one, with the same modes:
//
//   first    shows one frame and ends
//   static   shows one frame, then FRAMES frame periods of nothing new
//   stars    FRAMES frames of the starfield's own changes from CHANGES, as
//            window_floor draws and sends them
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto frame_period = std::chrono::nanoseconds(16'748'000); // mode 1

struct Change {
    int x, y, colour;
};

std::vector<std::vector<Change>> read_changes(const char* path) {
    std::vector<std::vector<Change>> frames;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<Change>& frame = frames.emplace_back();
        for (Change c; words >> c.x >> c.y >> c.colour;) frame.push_back(c);
    }
    return frames;
}

void drain(Display* display) {
    while (XPending(display)) {
        XEvent e;
        XNextEvent(display, &e);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) return 125;
    const char* mode = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const int frames = std::atoi(argv[4]);
    const bool stars = std::strcmp(mode, "stars") == 0;
    const std::vector<std::vector<Change>> changes =
        stars && argc == 6 ? read_changes(argv[5]) : std::vector<std::vector<Change>>{};
    if (stars && changes.empty()) return 1;

    Display* display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display)) return 1;
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, unsigned(width),
                                        unsigned(height), 0, 0, 0);
    XSelectInput(display, window, StructureNotifyMask | ExposureMask);
    XMapWindow(display, window);
    // Shown once mapped.
    for (XEvent e;;) {
        XNextEvent(display, &e);
        if (e.type == MapNotify) break;
    }
    GC gc = XCreateGC(display, window, 0, nullptr);
    XShmSegmentInfo segment{};
    XImage* image = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &segment,
                                    unsigned(width), unsigned(height));
    if (!image) return 1;
    segment.shmid =
        shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (segment.shmid < 0) return 1;
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    if (!XShmAttach(display, &segment)) return 1;
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    auto* pixels = reinterpret_cast<uint32_t*>(image->data);
    const size_t pitch = size_t(image->bytes_per_line) / 4;
    for (size_t i = 0; i < pitch * size_t(height); ++i) pixels[i] = 0x000028;
    XShmPutImage(display, window, gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height), False);
    XFlush(display);
    if (std::strcmp(mode, "first") == 0) {
        XSync(display, False);
        XCloseDisplay(display);
        return 0;
    }

    const int block = width / 320 > 0 ? width / 320 : 1;
    auto next = Clock::now() + frame_period;
    for (int f = 0; f < frames; ++f) {
        if (stars) {
            const std::vector<Change>& frame = changes[size_t(f) % changes.size()];
            for (size_t i = 0; i < frame.size();) {
                // The blocks of a row that touch, one rectangle.
                size_t end = i + 1;
                while (end < frame.size() && frame[end].y == frame[i].y &&
                       frame[end].x == frame[end - 1].x + 1)
                    ++end;
                for (size_t k = i; k < end; ++k) {
                    const uint32_t grey = uint32_t(frame[k].colour) * 0x010101u;
                    for (int y = 0; y < block; ++y) {
                        uint32_t* row = pixels + size_t(frame[k].y * block + y) * pitch +
                                        size_t(frame[k].x * block);
                        for (int x = 0; x < block; ++x) row[x] = grey;
                    }
                }
                XShmPutImage(display, window, gc, image, frame[i].x * block, frame[i].y * block,
                             frame[i].x * block, frame[i].y * block, unsigned(int(end - i) * block),
                             unsigned(block), False);
                i = end;
            }
            XFlush(display);
        }
        for (auto left = next - Clock::now(); left > Clock::duration::zero();
             left = next - Clock::now()) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timespec timeout{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            if (ppoll(&connection, 1, &timeout, nullptr) > 0) drain(display);
        }
        next += frame_period;
    }
    XShmDetach(display, &segment);
    XSync(display, False);
    shmdt(segment.shmaddr);
    XCloseDisplay(display);
    return 0;
}
