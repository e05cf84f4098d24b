// window_floor MODE WIDTH HEIGHT FRAMES [CHANGES]
//
// The least a program can do to show frames in an SDL2 window, the floor the
// window figures are set against in the same run: a WIDTH x HEIGHT window
// drawn on the CPU, as korvel's is without a GPU, at the 59.71 frames a
// second of mode 1, waiting for each frame with one timed wait for events.
//
//   first    shows one frame and ends: the floor of the time to the first frame
//   static   shows one frame, then FRAMES frame periods of nothing new
//   lens     FRAMES frames in which a 140 x 140 square of the 320 x 240 picture
//            moves 2 pixels right and 1 down and is drawn anew, as the bulge's
//            lens is: the square the old and the new cover is sent as one
//            rectangle
//   wake     opens no window: FRAMES frame periods, each one timed wait on a
//            socket as the window's is, the least a standing picture costs
//   stars    FRAMES frames of the starfield's own changes, read from CHANGES
//            (a line a frame of "x y colour" for each 320 x 240 pixel that
//            changed, as bench/starfield_frames.cpp writes them from its
//            captures; taken round again when FRAMES is more): each pixel a
//            block of WIDTH / 320 pixels in that grey, the blocks of a row
//            that touch sent as one rectangle, every other as one of its own
//
// bench/xlib_floor.cpp does the same on plain Xlib.
#include <SDL.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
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

struct Point {
    int x, y;
};

struct Change {
    int x, y, colour;
};

// The lines of a changes file, each a frame's changes; none when unreadable.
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

// FRAMES frame periods, each ended by one timed wait for a connection that
// stays quiet, to the nanosecond.
int wake_only(int frames) {
    int connection[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, connection) != 0) return 1;
    auto next = Clock::now() + frame_period;
    for (int f = 0; f < frames; ++f) {
        for (auto left = next - Clock::now(); left > Clock::duration::zero();
             left = next - Clock::now()) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timespec timeout{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
            pollfd quiet{connection[0], POLLIN, 0};
            ppoll(&quiet, 1, &timeout, nullptr);
        }
        next += frame_period;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) return 125;
    const char* mode = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const int frames = std::atoi(argv[4]);
    if (std::strcmp(mode, "wake") == 0) return wake_only(frames);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("window_floor", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, width, height, 0);
    if (!window) return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return 1;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 40));
    SDL_UpdateWindowSurface(window);
    if (std::strcmp(mode, "first") == 0) {
        SDL_PumpEvents();
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 0;
    }
    const bool stars = std::strcmp(mode, "stars") == 0;
    const bool lens = std::strcmp(mode, "lens") == 0;
    constexpr int lens_size = 140;
    Point lens_at{0, 0}, lens_step{2, 1};
    const int block = width / 320 > 0 ? width / 320 : 1;
    const std::vector<std::vector<Change>> changes =
        stars && argc == 6 ? read_changes(argv[5]) : std::vector<std::vector<Change>>{};
    if (stars && changes.empty()) return 1;
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 40);
    std::vector<SDL_Rect> changed;
    auto next = Clock::now() + frame_period;
    for (int f = 0; f < frames; ++f) {
        if (stars) {
            changed.clear();
            for (const Change& c : changes[size_t(f) % changes.size()]) {
                SDL_Rect pixel{c.x * block, c.y * block, block, block};
                const Uint8 grey = Uint8(c.colour);
                SDL_FillRect(surface, &pixel, SDL_MapRGB(surface->format, grey, grey, grey));
                if (!changed.empty() && changed.back().y == pixel.y &&
                    changed.back().x + changed.back().w == pixel.x)
                    changed.back().w += block;
                else
                    changed.push_back(pixel);
            }
            if (!changed.empty())
                SDL_UpdateWindowSurfaceRects(window, changed.data(), int(changed.size()));
        }
        if (lens) {
            // Bounces off the edges, as the lens does; every pixel of it
            // changes colour, as the picture under the lens moves.
            const Point was = lens_at;
            auto bounce = [](int& at, int& step, int limit) {
                at += step;
                if (at < 0 || at > limit) {
                    step = -step;
                    at += 2 * step;
                }
            };
            bounce(lens_at.x, lens_step.x, 320 - lens_size);
            bounce(lens_at.y, lens_step.y, 240 - lens_size);
            SDL_Rect old_square{was.x * block, was.y * block, lens_size * block, lens_size * block};
            SDL_Rect new_square{lens_at.x * block, lens_at.y * block, lens_size * block,
                                lens_size * block};
            SDL_Rect both;
            SDL_UnionRect(&old_square, &new_square, &both);
            SDL_FillRect(surface, &both, black);
            SDL_FillRect(surface, &new_square, SDL_MapRGB(surface->format, Uint8(f), 128, 255));
            SDL_UpdateWindowSurfaceRects(window, &both, 1);
        }
        for (;;) {
            auto left = next - Clock::now();
            if (left <= Clock::duration::zero()) break;
            int ms = int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, ms) && e.type == SDL_QUIT) f = frames;
        }
        next += frame_period;
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
