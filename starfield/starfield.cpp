// starfield: 1000 stars fly at the viewer in 320 x 240; in two episodes out
// of three the whole field turns about the viewer, easing in and out.
// korvel's names only in their namespace: korvel::gfx, korvel::init_modex.
#define KORVEL_NO_GLOBAL_NAMES
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <korvel/korvel.h>

constexpr int STAR_COUNT = 1000;

korvel::Point3 stars[STAR_COUNT];
uint8_t star_palette[768];

namespace {

// The remainder of the next draw of the standard generator divided by n.
int32_t draw(int32_t n) {
    return std::rand() % n;
}

// Seeds the generator from the DOS clock: hours * 256 + minutes plus
// seconds * 256 + hundredths.
void seed_from_clock() {
    korvel::platform::RealModeRegs r{};
    r.eax = 0x2C00;
    korvel::platform::real_mode_interrupt(0x21, r);
    std::srand(unsigned(r.cx()) + unsigned(r.dx()));
}

} // namespace

void init_stars() {
    for (korvel::Point3& s : stars) {
        s.x = draw(700) - 350;
        s.y = draw(700) - 350;
        s.z = draw(700) - 606;
    }
    for (int i = 1; i <= 116; ++i) {
        star_palette[i * 3 + 0] = uint8_t(i / 3);
        star_palette[i * 3 + 1] = uint8_t(i / 3 + 15);
        star_palette[i * 3 + 2] = uint8_t(i / 3 + 25);
    }
    for (int i = 117; i <= 255; ++i) {
        star_palette[i * 3 + 0] = 45;
        star_palette[i * 3 + 1] = 55;
        star_palette[i * 3 + 2] = 63;
    }
    korvel::gfx.set_palette(star_palette);
}

// The demo takes no arguments; these two answer before the machine is
// touched, so that asking never opens a window or runs a frame.
const char* const usage = "usage: starfield [--help | --version]";
const char* const help =
    "Flies 1000 stars at the viewer in 320 x 240; now and then the field turns.\n"
    "Any key or mouse event ends it.\n"
    "In the window, Alt+/ lists the window's own keys (pause, step, speed, screenshots,\n"
    "recording); the machine is set up by KORVEL_* environment variables (see the README).\n";

// A refused argument, named in one line before the usage: quoted, a byte a
// terminal would not show as itself written \xNN, and cut after 80, so that
// whatever was given the line stays one line.
static int refuse(const char* program, const char* argument, bool one_too_many,
                  const char* usage_line) {
    constexpr size_t shown = 80;
    std::fprintf(stderr, "%s: bad argument \"", program);
    size_t n = 0;
    for (; argument[n] && n < shown; ++n) {
        const auto byte = static_cast<unsigned char>(argument[n]);
        if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\')
            std::fprintf(stderr, "\\x%02X", unsigned(byte));
        else
            std::fputc(byte, stderr);
    }
    std::fprintf(stderr, "\"%s%s; %s\n", argument[n] ? "..." : "",
                 one_too_many ? " (one too many)" : "", usage_line);
    return 2;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s\n%s", usage, help);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("starfield (korvel) %s\n", KORVEL_VERSION_STRING);
        return 0;
    }
    if (argc > 1) {
        // After --help or --version, the one after it is the one too many.
        const bool answered =
            std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0;
        return refuse("starfield", argv[answered ? 2 : 1], answered, usage);
    }
    // A program started with no arguments at all still looks for trig.dat,
    // in the current directory, rather than reading through a null path.
    const char* program_path = argc > 0 ? argv[0] : "";
    korvel::keyboard_init();
    korvel::init_trig(1440, program_path);
    korvel::init_modex(1);
    korvel::focal_length = 256;
    // Drawn before the generator is seeded: every run starts from the same field.
    init_stars();
    seed_from_clock();
    korvel::mouse_init();

    uint8_t page = 0;
    for (;;) {
        uint8_t spin = uint8_t(draw(3));
        int8_t speed = 36;
        if (draw(5) == 0) speed = int8_t(36 + draw(40));
        int8_t fx = 0, fy = 0, fz = 0;
        if (spin) {
            fx = int8_t(draw(3) - 1);
            fy = int8_t(draw(3) - 1);
            fz = int8_t(draw(3) - 1);
        }
        int32_t phase = 0;

        do {
            if (spin) {
                // Up to six table steps per frame about each axis, following a
                // half sine wave over the episode.
                int32_t s = korvel::sin_table[phase];
                korvel::rotate_points(STAR_COUNT, stars, korvel::round16(fx * 6 * s),
                                      korvel::round16(fy * 6 * s), korvel::round16(fz * 6 * s));
            }

            page ^= 1;
            korvel::gfx.set_draw_page(page);
            korvel::gfx.clear_page(0);

            for (int i = STAR_COUNT - 1; i >= 0; --i) {
                korvel::Point3& star = stars[i];
                star.z -= 5;
                if (star.z < -606) {
                    do {
                        star.x = draw(700) - 350;
                    } while (star.x == 0);
                    star.y = draw(700) - 350;
                    star.z = 94;
                }
                if (star.z + 256 <= 0) continue; // behind the viewer

                int32_t sx = korvel::center_x, sy = korvel::center_y;
                if (star.z != -korvel::focal_length) {
                    sx = star.x * korvel::focal_length / (star.z + korvel::focal_length) +
                         korvel::center_x;
                    sy = star.y * korvel::focal_length / (star.z + korvel::focal_length) +
                         korvel::center_y;
                }
                if (sx < 0 || sy < 0 || sx >= korvel::screen_width || sy >= korvel::screen_height)
                    continue;

                // 255 minus (z + 256) * 256 / 350, rounded: nearer is brighter.
                int32_t colour = 255 - ((47934 * star.z + 12303872) >> 16);
                if (colour < 0) colour = 0;
                korvel::gfx.put_pixel(sx, sy, uint32_t(colour));
            }

            korvel::gfx.show_page(page);
            if (korvel::key_down[korvel::key::latest_was_press] || korvel::mouse.event) {
                korvel::shutdown();
                return 0;
            }
            phase += 1440 / (2 * speed);
        } while (phase <= 719);
    }
}
