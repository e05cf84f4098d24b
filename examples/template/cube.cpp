// cube: a wireframe cube turning over a backdrop picture, until a key is
// pressed. Each frame is drawn on the page not shown, then shown at the
// retrace, so the picture never tears.
// korvel's names only in their namespace (korvel::gfx, korvel::init_modex),
// so that the program's own names never meet them. Without this line the
// names are at global scope too, as korvel 1.0 had them.
#define KORVEL_NO_GLOBAL_NAMES
#include <korvel/korvel.h>

namespace {

constexpr int32_t half_edge = 40;     // small enough that no corner leaves the screen
constexpr uint32_t edge_colour = 255; // white in the backdrop's palette
constexpr int32_t steps_per_turn = 1440;

const korvel::Point3 corners[8] = {
    {-half_edge, -half_edge, -half_edge}, {half_edge, -half_edge, -half_edge},
    {half_edge, half_edge, -half_edge},   {-half_edge, half_edge, -half_edge},
    {-half_edge, -half_edge, half_edge},  {half_edge, -half_edge, half_edge},
    {half_edge, half_edge, half_edge},    {-half_edge, half_edge, half_edge},
};
// Pairs of corners: the near face, the far face and the four between them.
constexpr int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

} // namespace

int main(int argc, char** argv) {
    const char* program_path = argc > 0 ? argv[0] : "";
    korvel::keyboard_init();
    korvel::init_trig(steps_per_turn, program_path);
    korvel::init_modex(1); // 320 x 240
    korvel::focal_length = 256;

    // The backdrop lies beside the program, wherever it is started from.
    char backdrop_path[512];
    korvel::path_join(program_path, "backdrop.pcx", backdrop_path, sizeof backdrop_path);
    korvel::Bitmap* backdrop =
        korvel::gfx.load_pcx(backdrop_path); // a missing file stops the program
    uint8_t palette[768];
    korvel::gfx.read_pcx_palette(backdrop_path, palette);
    korvel::gfx.set_palette(palette);

    korvel::Point3 turned[8];
    int32_t screen_x[8], screen_y[8];
    int32_t angle = 0;
    uint8_t page = 0;
    while (!korvel::key_down[korvel::key::latest_was_press]) {
        page ^= 1;
        korvel::gfx.set_draw_page(page);
        korvel::gfx.put_bitmap(backdrop, 0, 0);
        // A different speed about each axis, so the cube tumbles.
        korvel::rotate_project_points(8, corners, turned, screen_x, screen_y, angle,
                                      (angle * 2) % steps_per_turn, (angle * 3) % steps_per_turn);
        for (const auto& edge : edges)
            korvel::gfx.line(screen_x[edge[0]], screen_y[edge[0]], screen_x[edge[1]],
                             screen_y[edge[1]], edge_colour);
        korvel::gfx.show_page(page);
        angle = (angle + 4) % steps_per_turn;
    }

    korvel::gfx.free_bitmap(backdrop);
    korvel::shutdown();
    return 0;
}
