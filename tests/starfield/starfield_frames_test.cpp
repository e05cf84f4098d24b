// The starfield watched from inside: the program runs in the test's own
// process, and at every retrace start the test compares what the machine
// shows (the latched start address, the pages in the planes, the DAC) with
// the program's stars as they stand at that moment. The program is then
// waiting in show_page for the frame it has just drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "harness/child_process.h"
#include "pc/firmware/dos.h"
#include "pc/machine/machine.h"
#include "tests/starfield/starfield_under_test.h"
#include "tests/support/fatal_error.h"
#include "tests/support/frame_watch.h"
#include "tests/support/machine.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"
#include <korvel/gfx.h>
#include <korvel/points.h>
#include <korvel/trig.h>

namespace {

constexpr int star_count = 1000;
constexpr int32_t width = 320, height = 240; // mode 1

using Field = std::array<Point3, star_count>;
using Picture = std::vector<uint8_t>; // width x height colour indexes, row by row

Field field_now() {
    Field f;
    std::copy(std::begin(stars), std::end(stars), f.begin());
    return f;
}

// 255 minus (z + 256) x 256 / 350 in 16.16 fixed point, never below 0.
uint8_t depth_colour(int32_t z) {
    const int64_t c = 255 - ((int64_t(47934) * z + 12303872) >> 16);
    return uint8_t(std::max<int64_t>(c, 0));
}

// The page as it should be after `field` was drawn on a cleared page: every
// star in front of the viewer at its perspective position, if that is on the
// screen. Star 999 goes first and star 0 last, so a lower index wins a pixel.
Picture expected_picture(const Field& field) {
    Picture p(size_t(width * height), 0);
    for (int i = star_count - 1; i >= 0; --i) {
        const Point3& s = field[size_t(i)];
        if (s.z <= -256) continue;
        const int64_t depth = int64_t(s.z) + 256;
        const int64_t sx = int64_t(s.x) * 256 / depth + width / 2;
        const int64_t sy = int64_t(s.y) * 256 / depth + height / 2;
        if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
        p[size_t(sy * width + sx)] = depth_colour(s.z);
    }
    return p;
}

Picture page_picture(int32_t page) {
    Picture p(size_t(width * height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            p[size_t(y * width + x)] = test::pixel_at(uint32_t(page_offset[page]), x, y);
    return p;
}

std::vector<test::Pixel> lit_pixels(const Picture& p) {
    std::vector<test::Pixel> out;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (uint8_t c = p[size_t(y * width + x)]) out.push_back({x, y, c});
    return out;
}

// Empty when the two agree; otherwise the first pixel that differs.
std::string first_difference(const Picture& seen, const Picture& wanted) {
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i] != wanted[i]) {
            std::ostringstream os;
            os << "pixel (" << i % width << ", " << i / width << ") is " << int(seen[i])
               << ", wanted " << int(wanted[i]);
            return os.str();
        }
    return {};
}

// Empty when the two agree; otherwise the first star that differs.
std::string first_difference(const Field& seen, const Field& wanted) {
    for (size_t i = 0; i < seen.size(); ++i) {
        const Point3 &a = seen[i], &b = wanted[i];
        if (a.x != b.x || a.y != b.y || a.z != b.z) {
            std::ostringstream os;
            os << "star " << i << " is (" << a.x << ", " << a.y << ", " << a.z << "), wanted ("
               << b.x << ", " << b.y << ", " << b.z << ")";
            return os.str();
        }
    }
    return {};
}

// Called at every retrace start with the number of the frame that begins.
using Watch = std::function<void(pc::Machine&, uint32_t frame)>;

// Runs the starfield headless in this process with the DOS clock starting at
// `clock`, until the machine presses Esc at frame `esc_frame`; the program
// then ends after the next frame, through its orderly exit.
void run_starfield(const char* clock, uint32_t esc_frame, const Watch& watch) {
    setenv("KORVEL_DISPLAY", "headless", 1);
    setenv("KORVEL_CLOCK", clock, 1);
    setenv("KORVEL_FRAMES", std::to_string(esc_frame).c_str(), 1);
    pc::Machine& m = test::machine();
    char name[] = "starfield";
    char* argv[] = {name, nullptr};
    {
        test::FrameWatch frames(m, [&](const pc::Machine&) { watch(m, m.frame_number()); });
        EXPECT_EQ(starfield_main(1, argv), 0);
    }
    EXPECT_EQ(m.audit(), std::vector<std::string>{});
    EXPECT_EQ(m.frame_number(), esc_frame + 1);
}

std::array<uint8_t, 768> expected_palette() {
    std::array<uint8_t, 768> p{};
    for (int i = 1; i <= 116; ++i) {
        p[size_t(3 * i)] = uint8_t(i / 3);
        p[size_t(3 * i + 1)] = uint8_t(i / 3 + 15);
        p[size_t(3 * i + 2)] = uint8_t(i / 3 + 25);
    }
    for (int i = 117; i <= 255; ++i) {
        p[size_t(3 * i)] = 45;
        p[size_t(3 * i + 1)] = 55;
        p[size_t(3 * i + 2)] = 63;
    }
    return p;
}

// Frame 1 begins while the program waits for the retrace to load its palette;
// from frame 2 on, frame f shows the program's frame f - 1, just drawn.
TEST(StarfieldFrames, EachRetraceShowsThePageJustDrawnFromTheStarsAsTheyStand) {
    Picture previous;
    uint32_t checked = 0;
    run_starfield("21:45:07.33", 150, [&](pc::Machine& m, uint32_t frame) {
        ASSERT_NE(page_offset[0], page_offset[1]);
        if (frame == 1) {
            EXPECT_EQ(m.displayed_start(), uint32_t(page_offset[0]));
            EXPECT_EQ(lit_pixels(page_picture(0)), std::vector<test::Pixel>{});
            // The field comes from the generator as it is before any seed (as
            // if seeded with 1), x, y and z of each star in turn. The program
            // seeds it only after this retrace.
            std::srand(1);
            Field unseeded;
            for (Point3& s : unseeded) {
                s.x = std::rand() % 700 - 350;
                s.y = std::rand() % 700 - 350;
                s.z = std::rand() % 700 - 606;
            }
            EXPECT_EQ(first_difference(field_now(), unseeded), "");
            return;
        }
        if (frame == 2) {
            const std::array<uint8_t, 768> palette = expected_palette();
            EXPECT_EQ(m.vga().dac(), palette);
            EXPECT_TRUE(std::equal(palette.begin(), palette.end(), star_palette));
            EXPECT_EQ(m.vga().dac()[3], 0); // the ramp starts at (0, 15, 25)
            EXPECT_EQ(m.vga().dac()[4], 15);
            EXPECT_EQ(m.vga().dac()[3 * 116 + 2], 63); // and ends at (38, 53, 63)
            EXPECT_EQ(m.vga().dac()[3 * 116], 38);
        }
        // The first frame draws on page 1, the second on page 0, and so on.
        const int32_t page = int32_t((frame - 1) & 1);
        EXPECT_EQ(m.displayed_start(), uint32_t(page_offset[page])) << "frame " << frame;

        const Picture wanted = expected_picture(field_now());
        EXPECT_EQ(first_difference(page_picture(page), wanted), "") << "frame " << frame;
        EXPECT_GT(lit_pixels(wanted).size(), 20u) << "frame " << frame;
        // The other page keeps the frame before until it is cleared for the next.
        if (!previous.empty()) {
            EXPECT_EQ(first_difference(page_picture(page ^ 1), previous), "") << "frame " << frame;
        }
        previous = wanted;
        ++checked;
    });
    EXPECT_EQ(checked, 150u);
}

// Every star of the field is replaced at frame 1, before the first frame is
// drawn (the first frame's phase is 0, so it turns nothing).
void place(const Point3& everywhere_else, const std::vector<std::pair<int, Point3>>& placed) {
    std::fill(std::begin(stars), std::end(stars), everywhere_else);
    for (const auto& [index, p] : placed) stars[index] = p;
}

// Positions are given as the star should stand when it is drawn: the frame
// moves it 5 nearer first.
Point3 drawn_at(int32_t x, int32_t y, int32_t z) {
    return {x, y, z + 5};
}

// Behind the viewer, not drawn, and far from being reborn.
constexpr Point3 out_of_sight{0, 0, -395};

TEST(StarfieldFrames, PlacedStarsAreProjectedCulledAndColouredByDepth) {
    const std::vector<std::pair<int, Point3>> placed = {
        {999, drawn_at(100, -50, 0)},  // (260, 70), colour 68
        {998, drawn_at(-350, 349, 0)}, // (-190, 469): off the screen
        {997, drawn_at(0, 0, -255)},   // just in front of the viewer: colour 254
        // Level with the eye: not drawn. It would land on the centre too, over 997.
        {996, drawn_at(0, 0, -256)},
        {995, drawn_at(20, 0, 93)},   // colour 0, black on black
        {994, drawn_at(0, -10, 89)},  // -7.42 truncated towards zero: (160, 113), colour 3
        {992, drawn_at(-10, 0, -68)}, // (147, 120), colour 117
        {991, drawn_at(0, 10, -200)}, // (160, 165), colour 214
        {990, drawn_at(40, 40, 40)},  // (194, 154), colour 39 from the 16.16 constants
        {980, drawn_at(159, 0, 0)},   // the last column
        {979, drawn_at(160, 5, 0)},   // one past it
        {978, drawn_at(7, 119, 0)},   // the last row
        {977, drawn_at(9, 120, 0)},   // one past it
        {976, drawn_at(-161, 0, 1)},  // -160.37 truncated towards zero: column 0
        {975, drawn_at(-161, 3, 0)},  // column -1
        {974, drawn_at(0, -121, 0)},  // row -1
        {20, drawn_at(50, 50, 0)},    // (210, 170), colour 68 ...
        {10, drawn_at(60, 60, 51)},   // ... drawn over later in colour 30
        {961, {5, 6, -601}},          // to -606: not yet reborn
        {960, {7, 8, -606}},          // to -611: reborn at once
    };
    const std::vector<test::Pixel> wanted = {
        {260, 70, 68},  {0, 120, 67},   {147, 120, 117}, {160, 113, 3},  {160, 120, 254},
        {319, 120, 68}, {194, 154, 39}, {160, 165, 214}, {210, 170, 30}, {167, 239, 68},
    };

    bool seen = false;
    run_starfield("10:00:00.00", 2, [&](pc::Machine&, uint32_t frame) {
        if (frame == 1) place(out_of_sight, placed);
        if (frame != 2) return;
        seen = true;
        std::vector<test::Pixel> lit = lit_pixels(page_picture(1));
        std::sort(lit.begin(), lit.end());
        std::vector<test::Pixel> sorted = wanted;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(lit, sorted);

        EXPECT_EQ(stars[961].x, 5);
        EXPECT_EQ(stars[961].y, 6);
        EXPECT_EQ(stars[961].z, -606);
        EXPECT_EQ(stars[960].z, 94);
        EXPECT_NE(stars[960].x, 0);
        EXPECT_GE(stars[960].x, -350);
        EXPECT_LE(stars[960].x, 349);
        EXPECT_GE(stars[960].y, -350);
        EXPECT_LE(stars[960].y, 349);
        EXPECT_EQ(stars[0].z, out_of_sight.z - 5);
    });
    EXPECT_TRUE(seen);
}

TEST(StarfieldFrames, ARebornStarDrawsItsXAgainWhileItComesOutZero) {
    // A seed whose first draw makes x = 0.
    unsigned seed = 1;
    for (;; ++seed) {
        std::srand(seed);
        if (std::rand() % 700 == 350) break;
    }
    std::srand(seed);
    int x_draws = 0;
    int32_t x = 0;
    do {
        x = std::rand() % 700 - 350;
        ++x_draws;
    } while (x == 0);
    const int32_t y = std::rand() % 700 - 350;
    ASSERT_GE(x_draws, 2);

    bool seen = false;
    run_starfield("10:00:00.00", 3, [&](pc::Machine&, uint32_t frame) {
        // Star 999 goes first; nothing else is reborn in these frames.
        if (frame == 1) place(out_of_sight, {{999, {3, 4, -601}}});
        // The second frame moves it past -606. No episode begins before the
        // 36th frame, so its rebirth makes the next draws.
        if (frame == 2) std::srand(seed);
        if (frame == 3) {
            seen = true;
            EXPECT_EQ(stars[999].x, x);
            EXPECT_EQ(stars[999].y, y);
            EXPECT_EQ(stars[999].z, 94);
        }
    });
    EXPECT_TRUE(seen);
}

// --- the episodes ---------------------------------------------------------

struct Turn {
    int32_t a1 = 0, a2 = 0, a3 = 0;
};

struct Episode {
    int spin, speed, fx, fy, fz, frames;
};

// f x 6 x s to the nearest integer, halves up.
int32_t turn_angle(int f, int32_t s) {
    return int32_t((int64_t(f) * 6 * s + 32768) >> 16);
}

// The episodes a generator seeded with `seed` gives, and the turn of each of
// the first `frames` frames, as long as no star is reborn in that time (a
// rebirth makes draws of its own).
std::vector<Turn> predicted_turns(unsigned seed, size_t frames, std::vector<Episode>& episodes) {
    std::srand(seed);
    std::vector<Turn> turns;
    while (turns.size() < frames) {
        Episode e{};
        e.spin = std::rand() % 3;
        e.speed = 36;
        if (std::rand() % 5 == 0) e.speed = 36 + std::rand() % 40;
        if (e.spin) {
            e.fx = std::rand() % 3 - 1;
            e.fy = std::rand() % 3 - 1;
            e.fz = std::rand() % 3 - 1;
        }
        for (int phase = 0; phase <= 719; phase += 1440 / (2 * e.speed)) {
            const int32_t s = sin_table[phase];
            turns.push_back(
                e.spin ? Turn{turn_angle(e.fx, s), turn_angle(e.fy, s), turn_angle(e.fz, s)}
                       : Turn{});
            ++e.frames;
        }
        episodes.push_back(e);
    }
    turns.resize(frames);
    return turns;
}

std::string describe(const std::vector<Episode>& episodes) {
    std::ostringstream os;
    for (const Episode& e : episodes)
        os << "[spin " << e.spin << " speed " << e.speed << " axes " << e.fx << " " << e.fy << " "
           << e.fz << ": " << e.frames << " frames] ";
    return os.str();
}

struct EpisodeCase {
    const char* clock;
    bool some_episode_fast; // one with a speed other than 36 starts in the run
};

class StarfieldEpisodes : public testing::TestWithParam<EpisodeCase> {};

// The whole field is placed far ahead, where no star comes near being reborn
// within the run, so every draw of the generator after the seed belongs to an
// episode, and the turn of each frame can be foretold from the seed: CX + DX
// of the DOS time when the program asks, which is the time of frame 1 (the
// machine's clock stands still between the palette load's retrace and the
// call).
TEST_P(StarfieldEpisodes, TurnTheFieldAsTheClockSeedDecides) {
    constexpr uint32_t frames = 100;
    std::vector<Turn> turns;
    std::vector<Episode> episodes;
    Field previous{};
    uint32_t checked = 0;
    run_starfield(GetParam().clock, frames, [&](pc::Machine& m, uint32_t frame) {
        if (frame == 1) {
            const uint32_t t = pc::dos_time_of_day(m);
            const unsigned cx = (t / 360000) << 8 | (t / 6000 % 60);
            const unsigned dx = (t / 100 % 60) << 8 | (t % 100);
            turns = predicted_turns(cx + dx, frames, episodes);
            std::mt19937 positions(7);
            std::uniform_int_distribution<int32_t> across(-200, 200), depth(1000, 1100);
            for (Point3& s : stars) s = {across(positions), across(positions), depth(positions)};
            previous = field_now();
            return;
        }
        Field wanted = previous;
        const Turn& t = turns[frame - 2];
        if (t.a1 || t.a2 || t.a3) rotate_points(star_count, wanted.data(), t.a1, t.a2, t.a3);
        for (Point3& s : wanted) {
            s.z -= 5;
            ASSERT_GE(s.z, -606) << "a star would be reborn: the prediction no longer holds";
        }
        EXPECT_EQ(first_difference(field_now(), wanted), "")
            << "frame " << frame << " turning (" << t.a1 << ", " << t.a2 << ", " << t.a3
            << "); episodes " << describe(episodes);
        previous = field_now();
        ++checked;
    });
    EXPECT_EQ(checked, frames);

    // The run must show what it is meant to: turning and still episodes, and
    // the ones it was chosen for.
    EXPECT_GE(episodes.size(), 2u) << describe(episodes);
    EXPECT_TRUE(std::any_of(turns.begin(), turns.end(), [](const Turn& t) {
        return t.a1 || t.a2 || t.a3;
    })) << describe(episodes);
    EXPECT_EQ(std::any_of(episodes.begin(), episodes.end(),
                          [](const Episode& e) { return e.speed != 36; }),
              GetParam().some_episode_fast)
        << describe(episodes);
}

void PrintTo(const EpisodeCase& c, std::ostream* os) {
    *os << c.clock;
}

// What each clock gives in the 100 frames, as the seed decides.
INSTANTIATE_TEST_SUITE_P(Clocks, StarfieldEpisodes,
                         testing::Values(
                             // Still at speed 36; about y and z at speed 38 (40 frames of 18 phase
                             // steps); about x at speed 40.
                             EpisodeCase{"00:28:22.25", true},
                             // Still at speed 46; about x and y at speed 72.
                             EpisodeCase{"00:07:11.00", true},
                             // Still; about all three axes at speed 41; about x and z at speed 43.
                             EpisodeCase{"00:14:00.75", true},
                             // Three turning episodes of 36 frames, with the spin values 1, 1 and 2
                             // (any nonzero value turns).
                             EpisodeCase{"12:00:00.00", false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// --- the program's own path -----------------------------------------------

// Prints the video BIOS calls of the run, once the process is ending.
void print_video_calls() {
    for (const std::string& e : test::machine().journal().entries())
        if (e.rfind("int 10", 0) == 0) std::printf("%s\n", e.c_str());
}

// Without a coprocessor the tables come from trig.dat beside the program; when
// it is missing, the program stops before it sets the mode: the only video
// call is the exit sequence's text mode.
TEST(StarfieldFrames, WithoutTrigDatBesideItStopsBeforeTheModeIsSet) {
    test::TempDir dir;
    std::string path = dir.file("starfield");
    auto r = harness::run_in_child(
        [&] {
            std::atexit(print_video_calls);
            char* argv[] = {path.data(), nullptr};
            starfield_main(1, argv);
        },
        {{"KORVEL_DISPLAY", "headless"}, {"KORVEL_FPU", "0"}});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nUnable to open file: " + dir.file("trig.dat") +
                         "\nint 10 ax=0003\n");
    EXPECT_EQ(r.err, test::fatal_line("Unable to open file: " + dir.file("trig.dat")));
}

// Without any argument, not even its own name, the program looks for trig.dat
// in the current directory instead of reading through a null path.
TEST(StarfieldFrames, WithoutArgumentsLooksForTrigDatInTheCurrentDirectory) {
    test::TempDir dir;
    auto r = harness::run_in_child(
        [&] {
            ASSERT_EQ(chdir(dir.path().c_str()), 0);
            char* argv[] = {nullptr};
            starfield_main(0, argv);
        },
        {{"KORVEL_DISPLAY", "headless"}, {"KORVEL_FPU", "0"}});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "\nROZARODID run-time error:\nUnable to open file: trig.dat\n");
    EXPECT_EQ(r.err, test::fatal_line("Unable to open file: trig.dat"));
}

} // namespace
