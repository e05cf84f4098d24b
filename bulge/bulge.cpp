// bulge: a round magnifying lens rolls over a tiled wallpaper, bouncing off
// the edges of the screen and changing speed in short bursts.
// korvel's names only in their namespace: korvel::gfx, korvel::init_modex.
#define KORVEL_NO_GLOBAL_NAMES
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "bulge.h"
#include "lens.h"
#include <korvel/korvel.h>

char wallpaper_name[13] = "bulge_wp.000";
char wallpaper_folder[PATH_MAX] = "";
korvel::Bitmap* wallpaper = nullptr;
korvel::Bitmap* lens_bitmap = nullptr;
korvel::Bitmap* save_bitmap = nullptr;
int32_t lens_x = 0, lens_y = 0;
int32_t lens_prev_x = 0, lens_prev_y = 0;
int8_t lens_dx = 2, lens_dy = 1;

namespace {

constexpr uint32_t max_wallpapers = 1000;

// The three digits of n (mod 1000) into the name, hundreds first.
void write_number(uint32_t n) {
    wallpaper_name[9] = char('0' + n % 1000 / 100);
    wallpaper_name[10] = char('0' + n % 100 / 10);
    wallpaper_name[11] = char('0' + n % 10);
}

// The wallpaper's name in its folder.
const char* wallpaper_path() {
    static char path[sizeof wallpaper_folder + sizeof wallpaper_name];
    std::strcpy(path, wallpaper_folder);
    std::strcat(path, wallpaper_name);
    return path;
}

// Whether anything of that name is there; a name that cannot be looked at
// counts as missing.
bool file_exists(const char* path) {
    return access(path, F_OK) == 0;
}

bool wallpaper_exists() {
    return file_exists(wallpaper_path());
}

void seed_from_clock() {
    korvel::platform::RealModeRegs r{};
    r.eax = 0x2C00;
    korvel::platform::real_mode_interrupt(0x21, r);
    std::srand(unsigned(r.cx()) + unsigned(r.dx()));
}

// Moves one coordinate by its speed, bouncing off 0 and `limit`.
void move(int32_t& position, int8_t& speed, int32_t limit) {
    position += speed;
    if (position > limit) {
        position = limit;
        speed = int8_t(-speed);
    } else if (position < 0) {
        position = 0;
        speed = int8_t(-speed);
    }
}

int8_t clamp_speed(int32_t v) {
    return int8_t(v > 3 ? 3 : v < -3 ? -3 : v);
}

} // namespace

void choose_wallpaper_folder(const char* program_path) {
    wallpaper_folder[0] = '\0';
    if (file_exists("bulge_wp.000")) return;
    char beside[sizeof wallpaper_folder];
    korvel::path_join(program_path, "bulge_wp.000", beside, sizeof beside);
    if (!file_exists(beside)) return;
    korvel::path_join(program_path, "", wallpaper_folder, sizeof wallpaper_folder);
}

void select_wallpaper() {
    wallpaper = korvel::gfx.create_bitmap(korvel::screen_width, korvel::screen_height);

    // The wallpapers are numbered without gaps from 000; the first missing
    // number ends the count, and 1000 files are all there can be.
    uint32_t n = 0;
    while (n < max_wallpapers && wallpaper_exists()) {
        ++n;
        write_number(n);
    }
    if (n > 0) write_number(uint32_t(std::rand()) % n);

    korvel::Bitmap* picture = korvel::gfx.load_pcx(wallpaper_path());
    // A picture without width or height cannot be tiled.
    if (!picture || picture->width <= 0 || picture->height <= 0)
        korvel::fatal_error("Failed to load wallpaper file.");

    int32_t columns = korvel::screen_width / picture->width + 1;
    int32_t rows = korvel::screen_height / picture->height + 1;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
            korvel::gfx.blit_bitmap(picture, wallpaper, c * picture->width, r * picture->height);
    korvel::gfx.free_bitmap(picture);

    uint8_t palette[768];
    korvel::gfx.read_pcx_palette(wallpaper_path(), palette);
    korvel::gfx.set_palette(palette);

    korvel::gfx.set_draw_page(0);
    korvel::gfx.put_bitmap(wallpaper, 0, 0);
    korvel::gfx.set_draw_page(1);
    korvel::gfx.put_bitmap(wallpaper, 0, 0);
}

void render_lens() {
    const uint8_t* base = wallpaper->pixels + lens_y * korvel::screen_width + lens_x;
    for (int32_t x = 0; x < LENS_SIZE; ++x) {
        for (int32_t y = 0; y < LENS_SIZE; ++y) {
            int32_t v = lens_table[x * LENS_SIZE + y];
            if (v == -1) v = y * korvel::screen_width + x;
            lens_bitmap->pixels[y * LENS_SIZE + x] = base[v];
        }
    }
    korvel::gfx.put_bitmap(lens_bitmap, lens_x, lens_y);
}

void restore_background() {
    for (int32_t r = 0; r < LENS_SIZE; ++r)
        std::memcpy(save_bitmap->pixels + r * LENS_SIZE,
                    wallpaper->pixels + (lens_prev_y + r) * korvel::screen_width + lens_prev_x,
                    LENS_SIZE);
    korvel::gfx.put_bitmap(save_bitmap, lens_prev_x, lens_prev_y);
}

// The demo takes no arguments; these two answer before the machine is
// touched, so that asking never opens a window or runs a frame.
const char* const usage = "usage: bulge [--help | --version]";
const char* const help =
    "Rolls a magnifying lens over a tiled wallpaper (bulge_wp.* beside the program).\n"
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
        std::printf("bulge (korvel) %s\n", KORVEL_VERSION_STRING);
        return 0;
    }
    if (argc > 1) {
        // After --help or --version, the one after it is the one too many.
        const bool answered =
            std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0;
        return refuse("bulge", argv[answered ? 2 : 1], answered, usage);
    }
    // A program started with no arguments at all still looks for trig.dat,
    // in the current directory, rather than reading through a null path.
    const char* program_path = argc > 0 ? argv[0] : "";
    korvel::keyboard_init();
    if (!korvel::has_coprocessor()) korvel::init_trig(720, program_path);
    korvel::init_modex(1);
    lens_x = (korvel::screen_width - LENS_SIZE) / 2;
    lens_y = (korvel::screen_height - LENS_SIZE) / 2;
    seed_from_clock();
    choose_wallpaper_folder(program_path);
    select_wallpaper();
    lens_bitmap = korvel::gfx.create_bitmap(LENS_SIZE, LENS_SIZE);
    save_bitmap = korvel::gfx.create_bitmap(LENS_SIZE, LENS_SIZE);
    if (korvel::has_coprocessor())
        build_lens_table_float();
    else
        build_lens_table_fixed();
    korvel::mouse_init();

    uint32_t frames = 0;
    uint8_t page = 0;
    while (!korvel::key_down[korvel::key::latest_was_press] && !korvel::mouse.event) {
        lens_prev_x = lens_x;
        lens_prev_y = lens_y;
        move(lens_x, lens_dx, korvel::screen_width - LENS_SIZE);
        move(lens_y, lens_dy, korvel::screen_height - LENS_SIZE);

        render_lens();
        korvel::gfx.show_page(page);
        page ^= 1;
        korvel::gfx.set_draw_page(page);
        restore_background();

        // Speed changes at the ends of frames 1 to 3, then four frames in sixteen.
        ++frames;
        if ((frames & 12) == 0) {
            lens_dx = clamp_speed(lens_dx + std::rand() % 3 - 1);
            int32_t dy = lens_dy + std::rand() % 3 - 1;
            if (lens_dx == 0 && dy == 0) dy = 1;
            lens_dy = clamp_speed(dy);
        }
    }
    korvel::shutdown();
    return 0;
}
