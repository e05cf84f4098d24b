// A program's mistakes, one row each: every one ends with the library's fatal
// error and a message that names it, or has a documented result, and none
// reaches host memory. Each row runs in a child of its own, so that the fatal
// paths can be watched to their end and the machine's audit at exit judges how
// the child left; the sanitizer build runs the same rows (a read or write
// outside a heap block there is a finding even where this build would survive
// it).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "harness/child_process.h"
#include "pc/machine/machine.h"
#include "tests/support/fatal_error.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/machine.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"
#include "tools/pcx_writer.h"
#include <korvel/korvel.h>

namespace {

std::string fatal_screen(const std::string& message) {
    return "\nROZARODID run-time error:\n" + message + "\n";
}

const std::string graphics_message =
    "Graphics function call failed. Either no graphics mode was initialized\n"
    "or the function is not available.";
const std::string not_live = "Memory block freed twice or never allocated.";

struct Row {
    const char* name;
    std::function<void()> body; // runs in the child
    std::string out;            // what the child writes on its standard output
    int status = 0;             // 1 for a fatal error
    std::string err = {};       // a fatal error's line; nothing else may come there
};

Row fatal(const char* name, std::function<void()> body, const std::string& message) {
    std::string line = message;
    std::replace(line.begin(), line.end(), '\n', ' ');
    return {name, std::move(body), fatal_screen(message), 1, test::fatal_line(line)};
}

// A documented result: the body writes it as one line and leaves through
// shutdown, as a program would.
Row result(const char* name, std::function<void()> body, const std::string& line) {
    return {name,
            [body = std::move(body)] {
                body();
                shutdown();
            },
            line + "\n", 0};
}

void PrintTo(const Row& r, std::ostream* os) {
    *os << r.name;
}

// --- angles ------------------------------------------------------------------

// The starfield's tables: 1440 steps, a quarter degree each. 360 steps are a
// quarter turn, with sine 65536 and cosine 0 at 360 and sine -65536 at 1080.
void starfield_tables() {
    test::start_machine_with([](pc::Settings& s) { s.fpu = true; });
    init_trig(1440, "unused");
    focal_length = 256;
}

constexpr int32_t turns = 1491307;                  // whole turns of 1440 steps...
constexpr int32_t far_turns = 1440 * turns;         // ...as far as 32 bits reach
constexpr int32_t quarter_far_on = 360 + far_turns; // 2147482440: a quarter turn
constexpr int32_t three_quarters_far_back = -1080 - far_turns;

void print_point(const Point3& p) {
    std::printf("%d %d %d\n", p.x, p.y, p.z);
}

// (0, 10, 0) a quarter turn about x, about the viewer 256 away: Z0 = 256, so
// y becomes -256 and z 10 - 256 (the same point as with the angle 360).
void rotate_about_the_viewer(int32_t a1, int32_t a2, int32_t a3) {
    starfield_tables();
    Point3 p{0, 10, 0};
    rotate_points(1, &p, a1, a2, a3);
    print_point(p);
}

void rotate_fixed_about_the_viewer(int32_t a1, int32_t a2, int32_t a3) {
    starfield_tables();
    Point3 p{0, 10 * 65536, 0};
    rotate_points_fixed(1, &p, a1, a2, a3);
    print_point(p);
}

// (0, 10, 0) three quarters of a turn about x, about the origin: sine -1,
// cosine 0, so y becomes 0 and z -10.
void rotate_about_the_origin(int32_t a1, int32_t a2, int32_t a3, bool fixed) {
    if (!sin_table) starfield_tables();
    Point3 source{0, fixed ? 10 * 65536 : 10, 0}, dest{};
    int32_t sx = 0, sy = 0;
    if (fixed)
        rotate_project_points_fixed(1, &source, &dest, &sx, &sy, a1, a2, a3);
    else
        rotate_project_points(1, &source, &dest, &sx, &sy, a1, a2, a3);
    print_point(dest);
}

// --- drawing -----------------------------------------------------------------

// What a drawing call changed, as one line: the pixels of the draw page it
// set (how many, and the box they lie in), the plane bytes it changed off
// the page's pixels, and the bytes of conventional memory it changed.
void report_drawing(const std::function<void()>& draw) {
    init_modex(1);
    pc::Machine& m = test::machine();
    const test::Planes planes = test::snapshot();
    const std::vector<uint8_t> memory(m.memory(), m.memory() + pc::Machine::memory_size);
    draw();
    size_t stray = 0;
    const std::vector<test::Pixel> px =
        test::changed_pixels(planes, uint32_t(page_offset[draw_page]), &stray);
    size_t memory_changed = 0;
    for (uint32_t a = 0; a < pc::Machine::memory_size; ++a)
        if (m.memory()[a] != memory[a]) ++memory_changed;
    if (px.empty()) {
        std::printf("no pixels, %zu stray, %zu memory\n", stray, memory_changed);
        return;
    }
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
    for (const test::Pixel& p : px) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    std::printf("%zu pixels in %d..%d x %d..%d, %zu stray, %zu memory\n", px.size(), x0, x1, y0, y1,
                stray, memory_changed);
}

Bitmap* filled_bitmap(int32_t width, int32_t height, uint8_t colour) {
    Bitmap* b = create_bitmap(width, height);
    std::fill_n(b->pixels, size_t(width) * size_t(height), colour);
    return b;
}

// --- files -------------------------------------------------------------------

std::string files; // the fixtures' directory, made by the parent before each child

std::string file(const char* name) {
    return files + "/" + name;
}

pcx_writer::Picture rings() {
    pcx_writer::Picture pic;
    pic.width = 40;
    pic.height = 30;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) pic.pixels.push_back(uint8_t((x * x + y * y) / 9 % 7 * 37));
    for (size_t i = 0; i < pic.palette.size(); ++i) pic.palette[i] = uint8_t(i);
    return pic;
}

void write_fixtures(const test::TempDir& dir) {
    std::vector<uint8_t> whole = pcx_writer::encode(rings());
    dir.write("whole.pcx", whole);
    std::vector<uint8_t> four_bits = whole;
    four_bits[3] = 4;
    dir.write("four_bits.pcx", four_bits);
    std::vector<uint8_t> no_marker = whole;
    no_marker[no_marker.size() - 769] = 0x00;
    dir.write("no_marker.pcx", no_marker);
    std::vector<uint8_t> cut = whole;
    cut.resize(whole.size() * 19 / 20);
    dir.write("cut.pcx", cut);
    dir.write("not_pcx.txt", std::vector<uint8_t>{'n', 'o', 't', ' ', 'P', 'C', 'X', '\n'});
}

void load(const char* name) {
    init_modex(1);
    std::printf("%s\n", gfx.load_pcx(file(name).c_str()) ? "loaded" : "refused");
}

void read_palette(const char* name) {
    init_modex(1);
    uint8_t palette[768];
    gfx.read_pcx_palette(file(name).c_str(), palette);
    std::printf("palette read\n");
}

// --- the table ---------------------------------------------------------------

class Misuse : public testing::TestWithParam<Row> {
  protected:
    void SetUp() override {
        write_fixtures(dir_);
        files = dir_.path();
    }
    test::TempDir dir_;
};

TEST_P(Misuse, EndsWithItsMessageOrItsDocumentedResultAndACleanAudit) {
    const Row& row = GetParam();
    const harness::ChildResult r =
        harness::run_in_child(row.body, {{"KORVEL_DISPLAY", "headless"}});
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err) << "the audit at exit, or a sanitizer, found something";
}

const Row rows[] = {
    // Angles out of range are whole turns away from one in range.
    result(
        "rotate_points_far_on", [] { rotate_about_the_viewer(quarter_far_on, 1440, -1440); },
        "0 -256 -246"),
    result(
        "rotate_points_far_back",
        [] { rotate_about_the_viewer(three_quarters_far_back, INT32_MIN + 128, 2880); },
        // INT32_MIN + 128 is a whole number of turns back.
        "0 -256 -246"),
    result(
        "rotate_points_fixed_far",
        [] { rotate_fixed_about_the_viewer(quarter_far_on, -far_turns, far_turns); },
        "0 -16777216 -16121856"),
    result(
        "rotate_project_points_negative", [] { rotate_about_the_origin(-360, -1440, -1, false); },
        // -1 about z is the last step of the turn: too small to move (0, 0, -10)'s x or y.
        "0 0 -10"),
    result(
        "rotate_project_points_far",
        [] { rotate_about_the_origin(1080 + far_turns, far_turns, INT32_MIN + 128, false); },
        "0 0 -10"),
    result(
        "rotate_project_points_fixed_negative",
        [] { rotate_about_the_origin(-360, -far_turns, -1440, true); }, "0 0 -10"),
    result(
        "rotate_project_points_fixed_far",
        [] { rotate_about_the_origin(INT32_MAX - 127 - 360, 0, 2880, true); }, "0 0 -10"),

    // Tables of 4 entries read with load_trig_file after init_trig(1440), which
    // leaves trig_steps at 1440: angles wrap by the 4 entries, so 1081 is one
    // step, a quarter turn, and (0, 10, 0) turns to (0, 0, 10).
    result(
        "rotate_after_load_trig_file_of_fewer_steps",
        [] {
            starfield_tables();
            load_trig_file(4, KORVEL_BIN_DIR "/program");
            rotate_about_the_origin(1081, 4, -8, false);
        },
        "0 0 10"),

    // The set-up order.
    fatal(
        "rotation_before_init_trig",
        [] {
            Point3 p{1, 2, 3};
            rotate_points(1, &p, 0, 0, 0);
        },
        "Trig tables not initialized."),
    fatal(
        "drawing_before_a_mode", [] { gfx.put_pixel(0, 0, 1); }, graphics_message),
    fatal(
        "line_by_name_before_a_mode", [] { line(0, 0, 5, 5, 1); }, graphics_message),
    fatal(
        "mouse_setting_before_mouse_init", [] { mouse.set_position(10, 10); },
        "Mouse function call failed. Mouse was not initialized."),

    // A null pointer where the call needs something: one line, never a crash.
    fatal(
        "copy_of_no_bitmap", [] { copy_bitmap(nullptr, create_bitmap(10, 10), 0, 0); },
        "No bitmap given."),
    fatal(
        "copy_into_no_bitmap", [] { copy_bitmap(filled_bitmap(4, 2, 1), nullptr, 0, 0); },
        "No bitmap given."),
    fatal(
        "blit_of_no_bitmap", [] { blit_bitmap(nullptr, nullptr, 0, 0); }, "No bitmap given."),
    fatal(
        "put_no_bitmap",
        [] {
            init_modex(1);
            gfx.put_bitmap(nullptr, 0, 0);
        },
        "No bitmap given."),
    fatal(
        "put_no_bitmap_masked",
        [] {
            init_modex(1);
            gfx.put_bitmap_masked(nullptr, 0, 0);
        },
        "No bitmap given."),
    fatal(
        "grab_into_no_bitmap",
        [] {
            init_modex(1);
            gfx.grab_bitmap(nullptr, 0, 0);
        },
        "No bitmap given."),
    fatal(
        "no_palette",
        [] {
            init_modex(1);
            set_palette(nullptr);
        },
        "No palette given."),
    fatal(
        "path_join_of_no_name",
        [] {
            char out[64];
            path_join("starfield", nullptr, out, sizeof out);
        },
        "No file name given."),
    fatal(
        "pcx_info_of_no_name",
        [] {
            init_modex(1);
            uint8_t planes = 0;
            gfx.pcx_info(nullptr, &planes);
        },
        "No file name given."),
    fatal(
        "load_pcx_of_no_name",
        [] {
            init_modex(1);
            gfx.load_pcx(nullptr);
        },
        "No file name given."),
    fatal(
        "palette_of_no_name",
        [] {
            init_modex(1);
            uint8_t palette[768];
            gfx.read_pcx_palette(nullptr, palette);
        },
        "No file name given."),
    fatal(
        "palette_into_no_palette",
        [] {
            init_modex(1);
            gfx.read_pcx_palette(file("whole.pcx").c_str(), nullptr);
        },
        "No palette given."),
    // Whether the file is PCX is the answer; the plane count is for a caller
    // that gives it a place.
    result(
        "pcx_info_without_a_place_for_the_planes",
        [] {
            init_modex(1);
            const int32_t picture = gfx.pcx_info(file("whole.pcx").c_str(), nullptr);
            const int32_t other = gfx.pcx_info(file("not_pcx.txt").c_str(), nullptr);
            std::printf("%d %d\n", picture, other);
        },
        "1 0"),
    fatal(
        "rotate_no_points",
        [] {
            starfield_tables();
            rotate_points(3, nullptr, 1, 2, 3);
        },
        "No points given."),
    fatal(
        "rotate_fixed_no_points",
        [] {
            starfield_tables();
            rotate_points_fixed(3, nullptr, 1, 2, 3);
        },
        "No points given."),
    fatal(
        "rotate_about_no_points",
        [] {
            starfield_tables();
            rotate_points_about(3, nullptr, Point3{0, 0, 100}, 1, 2, 3);
        },
        "No points given."),
    fatal(
        "rotate_project_into_no_screen_points",
        [] {
            starfield_tables();
            Point3 p[2] = {{1, 2, 3}, {4, 5, 6}};
            int32_t sx[2];
            rotate_project_points(2, p, p, sx, nullptr, 1, 2, 3);
        },
        "No points given."),
    fatal(
        "rotate_project_fixed_of_no_points",
        [] {
            starfield_tables();
            Point3 p[2] = {};
            int32_t sx[2], sy[2];
            rotate_project_points_fixed(2, nullptr, p, sx, sy, 1, 2, 3);
        },
        "No points given."),
    fatal(
        "project_into_no_screen_points",
        [] {
            Point3 p[2] = {{1, 2, 3}, {4, 5, 6}};
            int32_t sy[2];
            project_points(2, p, nullptr, sy, 1, 2, 3);
        },
        "No points given."),
    // No points to turn need no arrays: a count of 0 is nothing to do.
    result(
        "rotate_and_project_none_of_no_points",
        [] {
            starfield_tables();
            rotate_points(0, nullptr, 1, 2, 3);
            rotate_points_about(0, nullptr, Point3{}, 1, 2, 3);
            rotate_project_points_fixed(0, nullptr, nullptr, nullptr, nullptr, 1, 2, 3);
            project_points(0, nullptr, nullptr, nullptr, 1, 2, 3);
            std::printf("none\n");
        },
        "none"),

    // Bitmaps and tracked memory.
    fatal(
        "copy_into_a_smaller_bitmap",
        [] { copy_bitmap(filled_bitmap(20, 20, 1), create_bitmap(10, 10), 0, 0); },
        "Bitmap does not fit."),
    fatal(
        "copy_past_the_right_edge_into_the_next_row",
        [] { copy_bitmap(filled_bitmap(4, 2, 1), create_bitmap(10, 10), 8, 0); },
        "Bitmap does not fit."),
    fatal(
        "copy_above_the_top",
        [] { copy_bitmap(filled_bitmap(4, 2, 1), create_bitmap(10, 10), 0, -1); },
        "Bitmap does not fit."),
    fatal(
        "copy_far_off",
        [] { copy_bitmap(filled_bitmap(4, 2, 1), create_bitmap(10, 10), INT32_MAX, 0); },
        "Bitmap does not fit."),
    result(
        "copy_of_an_empty_bitmap_anywhere",
        [] {
            Bitmap* dest = filled_bitmap(10, 10, 7);
            copy_bitmap(create_bitmap(0, 5), dest, -100, INT32_MAX);
            std::printf("%d\n", int(std::count(dest->pixels, dest->pixels + 100, 7)));
        },
        "100"),
    fatal(
        "free_bitmap_twice",
        [] {
            Bitmap* b = create_bitmap(8, 8);
            free_bitmap(b);
            free_bitmap(b);
        },
        not_live),
    fatal(
        "free_bitmap_of_a_record_of_the_programs_own",
        [] {
            static uint8_t pixels[4];
            static int32_t rows[2] = {0, 2};
            static Bitmap own{2, 2, rows, pixels};
            free_bitmap(&own);
        },
        not_live),
    fatal(
        "mem_free_twice",
        [] {
            void* block = mem_alloc(64);
            mem_free(block);
            mem_free(block);
        },
        not_live),
    fatal(
        "mem_free_inside_a_block",
        [] {
            auto* block = static_cast<uint8_t*>(mem_alloc(64));
            mem_free(block + 16);
        },
        not_live),
    fatal(
        "mem_free_of_memory_never_allocated",
        [] {
            static char not_a_block[64];
            mem_free(not_a_block + 16);
        },
        not_live),
    fatal(
        "mem_free_after_the_exit_sequence",
        [] {
            void* block = mem_alloc(64);
            shutdown();
            mem_free(block);
        },
        not_live),

    // Drawing off the screen is clipped: an off-by-one costs no more than the
    // drawing it asked for and stays on its page.
    result(
        "vline_from_one_row_above", [] { report_drawing([] { gfx.vline(10, -1, 10, 7); }); },
        "11 pixels in 10..10 x 0..10, 0 stray, 0 memory"),
    result(
        "hline_from_one_column_left", [] { report_drawing([] { gfx.hline(-1, 0, 5, 7); }); },
        "1 pixels in 0..0 x 5..5, 0 stray, 0 memory"),
    result(
        "fill_box_over_the_top_left_corner",
        [] { report_drawing([] { gfx.fill_box(-50, -50, 100, 100, 7); }); },
        "2500 pixels in 0..49 x 0..49, 0 stray, 0 memory"),
    // Columns and rows INT32_MIN .. -2: wholly off, though a sum in 32 bits
    // would have wrapped the far corner round.
    result(
        "fill_box_left_of_and_above_the_screen",
        [] { report_drawing([] { gfx.fill_box(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 7); }); },
        "no pixels, 0 stray, 0 memory"),
    result(
        "fill_box_over_the_whole_screen",
        [] { report_drawing([] { gfx.fill_box(-1000000, -1000000, INT32_MAX, INT32_MAX, 7); }); },
        "76800 pixels in 0..319 x 0..239, 0 stray, 0 memory"),
    result(
        "put_pixel_off_the_screen",
        [] {
            report_drawing([] {
                gfx.put_pixel(320, 0, 7);
                gfx.put_pixel(0, 240, 7);
                gfx.put_pixel(-1, -1, 7);
            });
        },
        "no pixels, 0 stray, 0 memory"),
    result(
        "get_pixel_off_the_screen",
        [] {
            init_modex(1);
            gfx.fill_box(0, 0, 320, 240, 7);
            std::printf("%d %d %d\n", gfx.get_pixel(320, 0), gfx.get_pixel(0, -1),
                        gfx.get_pixel(319, 239));
        },
        "0 0 7"),
    result(
        "line_from_far_off_across_the_screen",
        [] { report_drawing([] { gfx.line(-10, -10, 400, 400, 7); }); },
        "240 pixels in 0..239 x 0..239, 0 stray, 0 memory"),
    result(
        "line_between_far_ends",
        [] { report_drawing([] { gfx.line(INT32_MIN, 100, INT32_MAX, 100, 7); }); },
        "320 pixels in 0..319 x 100..100, 0 stray, 0 memory"),
    result(
        "rectangle_past_the_left_and_right",
        [] { report_drawing([] { gfx.rectangle(-5, 10, 400, 100, 7); }); },
        "640 pixels in 0..319 x 10..109, 0 stray, 0 memory"),
    result(
        "put_bitmap_over_the_top_left_corner",
        [] { report_drawing([] { gfx.put_bitmap(filled_bitmap(10, 10, 7), -3, -2); }); },
        "56 pixels in 0..6 x 0..7, 0 stray, 0 memory"),
    result(
        "put_bitmap_masked_over_the_bottom_right_corner",
        [] { report_drawing([] { gfx.put_bitmap_masked(filled_bitmap(10, 10, 7), 315, 235); }); },
        "25 pixels in 315..319 x 235..239, 0 stray, 0 memory"),
    result(
        "grab_bitmap_over_the_top_left_corner",
        [] {
            init_modex(1);
            gfx.fill_box(0, 0, 320, 240, 5);
            Bitmap* b = filled_bitmap(10, 10, 0xAA);
            gfx.grab_bitmap(b, -3, -2);
            // Columns 3..9 of rows 2..9 were on the screen.
            int read = 0, kept = 0;
            for (int32_t y = 0; y < 10; ++y)
                for (int32_t x = 0; x < 10; ++x) {
                    const uint8_t v = b->pixels[y * 10 + x];
                    const bool on = x >= 3 && y >= 2;
                    if (on && v == 5) ++read;
                    if (!on && v == 0xAA) ++kept;
                }
            std::printf("%d read, %d kept\n", read, kept);
        },
        "56 read, 44 kept"),

    // The mode number is the argument's low byte.
    fatal(
        "mode_9", [] { init_modex(9); }, "Mode-X init failed -- invalid mode number."),
    fatal(
        "mode_265_is_mode_9", [] { init_modex(265); },
        "Mode-X init failed -- invalid mode number."),
    fatal(
        "mode_minus_1_is_mode_255", [] { init_modex(uint32_t(-1)); },
        "Mode-X init failed -- invalid mode number."),
    result(
        "mode_256_is_mode_0",
        [] {
            init_modex(256);
            std::printf("%d x %d\n", screen_width, screen_height);
        },
        "320 x 200"),

    // Damaged pictures.
    result(
        "a_whole_picture_loads", [] { load("whole.pcx"); }, "loaded"),
    result(
        "four_bits_per_pixel", [] { load("four_bits.pcx"); }, "refused"),
    result(
        "cut_at_nineteen_twentieths", [] { load("cut.pcx"); }, "refused"),
    result(
        "no_palette_marker", [] { load("no_marker.pcx"); }, "refused"),
    fatal(
        "palette_of_four_bits_per_pixel", [] { read_palette("four_bits.pcx"); },
        "File is not valid PCX file."),
    fatal(
        "palette_without_its_marker", [] { read_palette("no_marker.pcx"); },
        "File is not valid PCX file."),
    fatal(
        "palette_of_a_cut_file", [] { read_palette("cut.pcx"); }, "File is not valid PCX file."),
};

INSTANTIATE_TEST_SUITE_P(Table, Misuse, testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
