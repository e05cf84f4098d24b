// modes: a test card in each of the nine Mode-X modes.
//
//   modes      shows mode 0 and moves to the next mode at each key press,
//              ending after mode 8 or on Esc
//   modes N    shows mode N (0 to 8) until a key press
//
// The card is drawn on page 0 with the default palette: the page filled with
// colour 1, a border in colour 15, both diagonals in colour 14 and the 256
// colours as a 16 x 16 block at the centre.
// korvel's names only in their namespace: korvel::gfx, korvel::init_modex.
#define KORVEL_NO_GLOBAL_NAMES
#include <cstdio>
#include <cstring>

#include <korvel/korvel.h>

namespace {

void draw_test_card(int mode) {
    korvel::init_modex(uint32_t(mode));
    korvel::gfx.fill_box(0, 0, korvel::screen_width, korvel::screen_height, 1);
    korvel::gfx.rectangle(0, 0, korvel::screen_width, korvel::screen_height, 15);
    korvel::gfx.line(0, 0, korvel::screen_width - 1, korvel::screen_height - 1, 14);
    korvel::gfx.line(korvel::screen_width - 1, 0, 0, korvel::screen_height - 1, 14);
    korvel::Bitmap* colours = korvel::gfx.create_bitmap(16, 16);
    for (int i = 0; i < 256; ++i) colours->pixels[i] = uint8_t(i);
    korvel::gfx.put_bitmap(colours, korvel::center_x - 8, korvel::center_y - 8);
    korvel::gfx.free_bitmap(colours);
}

// Waits, one retrace at a time, for the next key press: the press that
// brought us here must end first. Returns whether it was Esc.
bool wait_for_key() {
    while (korvel::key_down[korvel::key::latest_was_press]) korvel::gfx.wait_retrace();
    while (!korvel::key_down[korvel::key::latest_was_press]) korvel::gfx.wait_retrace();
    return korvel::key_down[korvel::key::escape];
}

bool parse_mode(const char* text, int& mode) {
    if (std::strlen(text) != 1 || text[0] < '0' || text[0] > '8') return false;
    mode = text[0] - '0';
    return true;
}

// A refused argument, named in one line before the usage: quoted, a byte a
// terminal would not show as itself written \xNN, and cut after 80, so that
// whatever was given the line stays one line.
int refuse(const char* program, const char* argument, bool one_too_many, const char* usage_line) {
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

} // namespace

const char* const usage = "usage: modes [N | --help | --version]   (N = 0 to 8: that mode only)";

int main(int argc, char** argv) {
    // Answered before the machine is touched: asking opens no window.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s\n"
                    "Shows a test card in each of the nine Mode-X modes, the next at each key\n"
                    "press, ending after mode 8 or on Esc; with N, mode N until a key press.\n"
                    "In the window, Alt+/ lists the window's own keys.\n",
                    usage);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("modes (korvel) %s\n", KORVEL_VERSION_STRING);
        return 0;
    }
    int only = -1;
    if (argc > 1) {
        // A first argument that is good makes the second the one too many.
        const bool good = parse_mode(argv[1], only) || std::strcmp(argv[1], "--help") == 0 ||
                          std::strcmp(argv[1], "--version") == 0;
        if (!good || argc > 2) return refuse("modes", argv[good ? 2 : 1], good, usage);
    }
    korvel::keyboard_init();
    if (only >= 0) {
        draw_test_card(only);
        wait_for_key();
    } else {
        for (int mode = 0; mode < korvel::mode_count; ++mode) {
            draw_test_card(mode);
            if (wait_for_key()) break;
        }
    }
    korvel::shutdown();
    return 0;
}
