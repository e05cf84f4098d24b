// hello: a ring of small squares in Mode X, its places from korvel's sine and cosine
// tables, on a blue screen, until a key is pressed.
#include <korvel/korvel.h>

namespace {

constexpr uint32_t colour_blue = 1;
constexpr uint32_t colour_yellow = 14;
constexpr int32_t ring_radius = 80;
constexpr int32_t square_size = 5;

} // namespace

int main(int argc, char** argv) {
    keyboard_init();
    // Without a maths coprocessor the tables come from trig.dat beside us.
    init_trig(1440, argc > 0 ? argv[0] : "");
    init_modex(1);
    gfx.fill_box(0, 0, screen_width, screen_height, colour_blue);
    for (int32_t step = 0; step < trig_steps; step += trig_steps / 36) {
        const int32_t x = center_x + round16(ring_radius * cos_table[step]);
        const int32_t y = center_y + round16(ring_radius * sin_table[step]);
        gfx.fill_box(x - square_size / 2, y - square_size / 2, square_size, square_size,
                     colour_yellow);
    }
    while (!key_down[255]) gfx.wait_retrace();
    shutdown();
    return 0;
}
