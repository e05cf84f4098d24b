// starfield: 1000 stars fly at the viewer in 320 x 240; in two episodes out
// of three the whole field turns about the viewer, easing in and out.
#include <cstdlib>

#include <korvel/korvel.h>

constexpr int STAR_COUNT = 1000;

Point3 stars[STAR_COUNT];
uint8_t star_palette[768];

namespace {

// The remainder of the next draw of the standard generator divided by n.
int32_t draw(int32_t n) {
    return std::rand() % n;
}

// Seeds the generator from the DOS clock: hours * 256 + minutes plus
// seconds * 256 + hundredths.
void seed_from_clock() {
    platform::RealModeRegs r{};
    r.eax = 0x2C00;
    platform::real_mode_interrupt(0x21, r);
    std::srand(unsigned(r.cx()) + unsigned(r.dx()));
}

} // namespace

void init_stars() {
    for (Point3& s : stars) {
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
    gfx.set_palette(star_palette);
}

int main(int argc, char** argv) {
    // A program started with no arguments at all still looks for trig.dat,
    // in the current directory, rather than reading through a null path.
    const char* program_path = argc > 0 ? argv[0] : "";
    keyboard_init();
    init_trig(1440, program_path);
    init_modex(1);
    focal_length = 256;
    // Drawn before the generator is seeded: every run starts from the same field.
    init_stars();
    seed_from_clock();
    mouse_init();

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
                int32_t s = sin_table[phase];
                rotate_points(STAR_COUNT, stars, round16(fx * 6 * s), round16(fy * 6 * s),
                              round16(fz * 6 * s));
            }

            page ^= 1;
            gfx.set_draw_page(page);
            gfx.clear_page(0);

            for (int i = STAR_COUNT - 1; i >= 0; --i) {
                Point3& star = stars[i];
                star.z -= 5;
                if (star.z < -606) {
                    do {
                        star.x = draw(700) - 350;
                    } while (star.x == 0);
                    star.y = draw(700) - 350;
                    star.z = 94;
                }
                if (star.z + 256 <= 0) continue; // behind the viewer

                int32_t sx = center_x, sy = center_y;
                if (star.z != -focal_length) {
                    sx = star.x * focal_length / (star.z + focal_length) + center_x;
                    sy = star.y * focal_length / (star.z + focal_length) + center_y;
                }
                if (sx < 0 || sy < 0 || sx >= screen_width || sy >= screen_height) continue;

                // 255 minus (z + 256) * 256 / 350, rounded: nearer is brighter.
                int32_t colour = 255 - ((47934 * star.z + 12303872) >> 16);
                if (colour < 0) colour = 0;
                gfx.put_pixel(sx, sy, uint32_t(colour));
            }

            gfx.show_page(page);
            if (key_down[255] || mouse.event) {
                shutdown();
                return 0;
            }
            phase += 1440 / (2 * speed);
        } while (phase <= 719);
    }
}
