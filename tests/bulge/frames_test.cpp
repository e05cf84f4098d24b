// The bulge program run on the virtual PC and watched at every retrace start:
// its start-up, the pages it shows, the lens's path and speed, and how it
// ends. The program is built into the test with its entry routine renamed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "bulge/bulge.h"
#include "bulge/lens.h"
#include "harness/child_process.h"
#include "pc/machine/machine.h"
#include "tests/bulge/fixtures.h"
#include "tests/bulge/program_state.h"
#include "tests/support/fatal_error.h"
#include "tests/support/frame_watch.h"
#include "tests/support/machine.h"
#include "tests/support/screen.h"
#include "tests/support/temp_dir.h"
#include <korvel/korvel.h>

int bulge_main(int argc, char** argv);

namespace {

// The page offsets of mode 1, in bytes of each plane.
constexpr uint32_t page0 = 0, page1 = 19200;
constexpr int32_t max_x = 320 - LENS_SIZE, max_y = 240 - LENS_SIZE;

using test::machine;

// What the program holds at one retrace start.
struct Seen {
    uint32_t frame;
    int32_t x, y, prev_x, prev_y;
    int dx, dy;
    uint32_t start; // the start address latched: the page on display
};

class BulgeRun : public testing::Test {
  protected:
    void SetUp() override {
        bulge_test::fresh_program();
        setenv("KORVEL_DISPLAY", "headless", 1);
        setenv("KORVEL_CLOCK", "12:34:56.78", 1); // seeds the generator with clock_seed
        bulge_test::write_wallpaper(dir, 0, picture);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir("/"), 0); }

    // Runs the program to its end, recording every retrace start and calling
    // `check` there too.
    int run(const std::function<void(const Seen&)>& check = {},
            std::string program = KORVEL_BIN_DIR "/bulge") {
        test::FrameWatch watch(machine(), [this, check](const pc::Machine& m) {
            Seen s{m.frame_number(), lens_x,  lens_y,  lens_prev_x,
                   lens_prev_y,      lens_dx, lens_dy, m.displayed_start()};
            seen.push_back(s);
            if (check) check(s);
        });
        char* argv[] = {program.data(), nullptr};
        return bulge_main(1, argv);
    }

    uint8_t wall(int32_t x, int32_t y) const { return bulge_test::tiled(picture, x, y); }

    // Screen pixel (x, y) of the wallpaper with the lens at lens_at, if any.
    uint8_t expected(int32_t x, int32_t y,
                     std::optional<std::pair<int32_t, int32_t>> lens_at) const {
        if (lens_at) {
            auto [lx, ly] = *lens_at;
            int32_t c = x - lx, r = y - ly;
            if (c >= 0 && c < LENS_SIZE && r >= 0 && r < LENS_SIZE) {
                int32_t v = lens_table[c * LENS_SIZE + r];
                if (v != -1) return wall(lx + v % 320, ly + v / 320);
            }
        }
        return wall(x, y);
    }

    // How many pixels of a page differ from the wallpaper with the lens at lens_at.
    int mismatches(uint32_t page, std::optional<std::pair<int32_t, int32_t>> lens_at) const {
        int n = 0;
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 320; ++x)
                n += test::pixel_at(page, x, y) != expected(x, y, lens_at);
        return n;
    }

    // Hour and minute, second and hundredths, as the DOS clock answers them.
    static constexpr unsigned clock_seed = (12u << 8 | 34u) + (56u << 8 | 78u);
    const pcx_writer::Picture picture = bulge_test::patterned(100, 100, 1);
    test::TempDir dir;
    std::vector<Seen> seen;
};

// --- start-up -------------------------------------------------------------

// The services the start-up asks for, in order, with the retrace starts
// between them.
std::vector<std::string> startup(const std::vector<std::string>& journal) {
    std::vector<std::string> out;
    for (const std::string& e : journal) {
        if (e == "frame 2") break;
        if (e.rfind("dpmi 0205 bl=09", 0) == 0)
            out.push_back("keyboard routine installed");
        else if (e.rfind("int 11", 0) == 0)
            out.push_back("coprocessor asked");
        else if (e.rfind("int 10", 0) == 0)
            out.push_back("video mode set");
        else if (e == "int 21 ax=2C00")
            out.push_back("time asked");
        else if (e.rfind("int 33 ax=0000", 0) == 0)
            out.push_back("mouse reset");
        else if (e.rfind("int 33 ax=0014", 0) == 0)
            out.push_back("mouse handler set");
        else if (e.rfind("heap", 0) == 0 || e.rfind("frame", 0) == 0)
            out.push_back(e);
    }
    return out;
}

// The heap lines of a tracked block of n bytes.
std::string alloc(size_t n) {
    return "heap alloc " + std::to_string(n + sizeof(MemBlockHeader));
}
std::string freed(size_t n) {
    return "heap free " + std::to_string(n + sizeof(MemBlockHeader));
}

std::vector<std::string>& operator+=(std::vector<std::string>& a,
                                     const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A bitmap's three blocks: the record, the row table, the pixels.
std::vector<std::string> new_bitmap(size_t width, size_t height) {
    return {alloc(sizeof(Bitmap)), alloc(4 * height), alloc(width * height)};
}
std::vector<std::string> freed_bitmap(size_t width, size_t height) {
    return {freed(4 * height), freed(width * height), freed(sizeof(Bitmap))};
}

class BulgeStart : public BulgeRun, public testing::WithParamInterface<bool> {};

// Keyboard, trig tables without a coprocessor, mode, seed, the wallpaper (the
// picture read, tiled and freed again, its palette set at frame 1), the two
// lens bitmaps, the coprocessor asked again for the lens table's build, the
// mouse.
TEST_P(BulgeStart, AsksForEverythingInOrder) {
    const bool coprocessor = GetParam();
    setenv("KORVEL_FPU", coprocessor ? "1" : "0", 1);
    setenv("KORVEL_FRAMES", "2", 1);
    machine().journal().clear();
    ASSERT_EQ(
        run([](const Seen& s) { machine().journal().add("frame " + std::to_string(s.frame)); }), 0);

    std::vector<std::string> want = {"keyboard routine installed", "coprocessor asked"};
    // init_trig asks again before it chooses its build.
    if (!coprocessor) want += {"coprocessor asked", alloc(720 * 4), alloc(720 * 4)};
    want += {"video mode set", "time asked"};
    want += new_bitmap(320, 240);
    want += new_bitmap(100, 100);
    want += freed_bitmap(100, 100);
    want += {"frame 1"};
    want += new_bitmap(140, 140);
    want += new_bitmap(140, 140);
    want += {"coprocessor asked", "mouse reset", "mouse handler set"};
    EXPECT_EQ(startup(machine().journal().entries()), want);
}

INSTANTIATE_TEST_SUITE_P(Machines, BulgeStart, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Coprocessor" : "FileTables");
                         });

// Without a coprocessor the tables are read from trig.dat beside the program
// and the lens is built in fixed point; with one, neither table is built and
// the lens is built in floating point. Entry (35, 70) tells the builds apart.
struct TableCase {
    const char* name;
    const char* fpu;
    int32_t steps; // trig_steps after the run
    int32_t entry; // lens entry (35, 70)
};

void PrintTo(const TableCase& c, std::ostream* os) {
    *os << c.name;
}

class BulgeTables : public BulgeRun, public testing::WithParamInterface<TableCase> {};

TEST_P(BulgeTables, FollowTheCoprocessor) {
    setenv("KORVEL_FPU", GetParam().fpu, 1);
    setenv("KORVEL_FRAMES", "3", 1);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(trig_steps, GetParam().steps);
    EXPECT_EQ(lens_table[35 * LENS_SIZE + 70], GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(Machines, BulgeTables,
                         testing::Values(TableCase{"Coprocessor", "1", 0, 48 + 70 * 320},
                                         TableCase{"FileTables", "0", 720, 49 + 70 * 320}),
                         [](const testing::TestParamInfo<TableCase>& info) {
                             return std::string(info.param.name);
                         });

// The generator is seeded with the sum of the two registers the DOS clock
// answers in (hour and minute, second and hundredths): the wallpaper chosen
// among seven is the one that seed's first number picks.
struct ClockCase {
    const char* name;
    int hour, minute, second, hundredths;
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

class BulgeSeed : public BulgeRun, public testing::WithParamInterface<ClockCase> {};

TEST_P(BulgeSeed, ComesFromTheDosClock) {
    const ClockCase& c = GetParam();
    for (int k = 1; k < 7; ++k) bulge_test::write_wallpaper(dir, k, bulge_test::plain(uint8_t(k)));
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.%02d", c.hour, c.minute, c.second,
                  c.hundredths);
    setenv("KORVEL_CLOCK", clock, 1);
    setenv("KORVEL_FRAMES", "2", 1);
    EXPECT_EQ(run(), 0);
    std::srand(unsigned(c.hour << 8 | c.minute) + unsigned(c.second << 8 | c.hundredths));
    EXPECT_EQ(std::string(wallpaper_name), bulge_test::wallpaper_file(std::rand() % 7));
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, BulgeSeed,
    testing::Values(ClockCase{"Midnight", 0, 0, 0, 0}, ClockCase{"Afternoon", 12, 34, 56, 78},
                    ClockCase{"LastMoment", 23, 59, 59, 99}, ClockCase{"Morning", 7, 5, 3, 1}),
    [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

// The program's path leads to trig.dat only when there is no coprocessor.
TEST_F(BulgeRun, NeedsTrigDatOnlyWithoutACoprocessor) {
    std::string program = dir.file("bulge"); // no trig.dat beside it
    setenv("KORVEL_FRAMES", "3", 1);
    harness::ChildResult r =
        harness::run_in_child([&] { run({}, program); }, {{"KORVEL_FPU", "0"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "\nROZARODID run-time error:\nUnable to open file: " + dir.file("trig.dat") + "\n");
    EXPECT_EQ(r.err, test::fatal_line("Unable to open file: " + dir.file("trig.dat")));

    r = harness::run_in_child([&] { run({}, program); }, {{"KORVEL_FPU", "1"}});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
}

// A damaged trig.dat gives the lens strange sources, but never one outside
// its square, so the lens reads only the wallpaper beneath it.
TEST_F(BulgeRun, RunsWithADamagedTrigDat) {
    dir.write("trig.dat", bulge_test::alternating_sines(0x40000000));
    setenv("KORVEL_FPU", "0", 1);
    setenv("KORVEL_FRAMES", "10", 1);
    EXPECT_EQ(run({}, dir.file("bulge")), 0);
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(machine().audit(), std::vector<std::string>{});
}

// --- the pages ------------------------------------------------------------

// The first frame shows page 0 with the wallpaper alone; from the second on,
// the page on display holds the lens at its new position and nothing else,
// and the hidden page the lens it showed a frame earlier, so every lens is
// wiped from the page that showed it. Forty frames take in the first speed
// changes and both pages many times.
TEST_F(BulgeRun, ShowsTheLensOnAlternatePagesAndWipesItBehind) {
    setenv("KORVEL_FRAMES", "40", 1);
    std::vector<std::string> faults;
    auto check = [&](const Seen& s) {
        auto note = [&](const std::string& what, int n) {
            if (n)
                faults.push_back("frame " + std::to_string(s.frame) + ": " + what + " has " +
                                 std::to_string(n) + " wrong pixels");
        };
        std::pair<int32_t, int32_t> now{s.x, s.y}, before{s.prev_x, s.prev_y};
        if (s.frame == 1) return; // inside the start-up, before the wallpaper is drawn
        uint32_t shown = s.frame % 2 == 0 ? page0 : page1, hidden = shown ^ page1 ^ page0;
        if (s.start != shown)
            faults.push_back("frame " + std::to_string(s.frame) + ": page at " +
                             std::to_string(s.start) + " on display");
        if (s.frame == 2) {
            note("page 0 (wallpaper only)", mismatches(page0, std::nullopt));
            note("page 1 (the first lens)", mismatches(page1, now));
        } else if (s.frame == 3) {
            note("page 1 (the second lens)", mismatches(page1, now));
            note("page 0 (wallpaper only)", mismatches(page0, std::nullopt));
        } else {
            note("the page on display", mismatches(shown, now));
            note("the hidden page", mismatches(hidden, before));
        }
    };
    EXPECT_EQ(run(check), 0);
    ASSERT_EQ(seen.size(), 40u);
    EXPECT_EQ(faults, std::vector<std::string>{});
    EXPECT_EQ(machine().audit(), std::vector<std::string>{});
}

// --- the path and the speed -----------------------------------------------

// The speed the move from `from` to `to` used, given the speed after it: the
// same when the lens stayed within 0..limit, negated when it bounced off an
// edge and was put on it. Nothing else explains a move.
std::optional<int> speed_of_move(int32_t from, int32_t to, int after, int32_t limit) {
    if (from + after == to && to >= 0 && to <= limit) return after;
    int s = -after;
    if (from + s > limit && to == limit) return s;
    if (from + s < 0 && to == 0) return s;
    return std::nullopt;
}

struct Tally {
    int bounces_high = 0, bounces_low = 0; // off the far and the near edge
    int landings = 0;                      // onto an edge exactly, with no bounce
};

TEST_F(BulgeRun, MovesBouncesAndChangesSpeedByTheRules) {
    setenv("KORVEL_FRAMES", "3001", 1);
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(seen.size(), 3001u);
    ASSERT_EQ(seen[0].frame, 1u);
    EXPECT_EQ(seen[0].x, 90); // centred before the wallpaper is chosen
    EXPECT_EQ(seen[0].y, 50);
    EXPECT_EQ(seen[0].dx, 2);
    EXPECT_EQ(seen[0].dy, 1);
    EXPECT_EQ(seen[1].x, 92); // the first move, at the first speed
    EXPECT_EQ(seen[1].y, 51);

    // The program's generator, replayed: seeded from the clock of SetUp, then
    // one draw for the choice of wallpaper.
    std::srand(clock_seed);
    std::rand();
    Tally tx, ty;
    int changes = 0;
    for (size_t f = 1; f < seen.size(); ++f) {
        const Seen& s = seen[f];
        const Seen& p = seen[f - 1];
        const uint32_t k = s.frame - 1; // the loop's frame count, from 1
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        ASSERT_GE(s.x, 0);
        ASSERT_LE(s.x, max_x);
        ASSERT_GE(s.y, 0);
        ASSERT_LE(s.y, max_y);
        ASSERT_EQ(s.prev_x, p.x);
        ASSERT_EQ(s.prev_y, p.y);

        std::optional<int> sx = speed_of_move(p.x, s.x, s.dx, max_x);
        std::optional<int> sy = speed_of_move(p.y, s.y, s.dy, max_y);
        ASSERT_TRUE(sx) << p.x << " -> " << s.x << " ending at speed " << s.dx;
        ASSERT_TRUE(sy) << p.y << " -> " << s.y << " ending at speed " << s.dy;
        for (auto [t, from, to, used, after, limit] :
             {std::tuple{&tx, p.x, s.x, *sx, s.dx, max_x},
              std::tuple{&ty, p.y, s.y, *sy, s.dy, max_y}}) {
            if (used != after)
                (to == limit ? t->bounces_high : t->bounces_low)++;
            else if (used != 0 && (to == limit || to == 0))
                t->landings++;
        }

        // The speed of this move: the one the previous frame ended with,
        // changed at the end of that frame when its count has bits 2 and 3
        // clear.
        ASSERT_GE(*sx, -3);
        ASSERT_LE(*sx, 3);
        ASSERT_GE(*sy, -3);
        ASSERT_LE(*sy, 3);
        ASSERT_FALSE(*sx == 0 && *sy == 0);
        if (k == 1) {
            ASSERT_EQ(*sx, 2);
            ASSERT_EQ(*sy, 1);
        } else if (((k - 1) & 12) != 0) {
            ASSERT_EQ(*sx, p.dx);
            ASSERT_EQ(*sy, p.dy);
        } else {
            // Two draws, across first: each speed steps by -1, 0 or 1 and is
            // held within -3..3, and a vertical speed that would stop the
            // lens dead becomes 1.
            int want_x = std::clamp(p.dx + std::rand() % 3 - 1, -3, 3);
            int want_y = p.dy + std::rand() % 3 - 1;
            if (want_x == 0 && want_y == 0) want_y = 1;
            want_y = std::clamp(want_y, -3, 3);
            ASSERT_EQ(*sx, want_x);
            ASSERT_EQ(*sy, want_y);
            changes += *sx != p.dx || *sy != p.dy;
        }
    }
    EXPECT_GT(changes, 0);
    // Three thousand frames reach every edge many times, and land on one
    // exactly (which is no bounce) now and then.
    for (const Tally* t : {&tx, &ty}) {
        EXPECT_GT(t->bounces_high, 0);
        EXPECT_GT(t->bounces_low, 0);
        EXPECT_GT(t->landings, 0);
    }
    EXPECT_EQ(machine().audit(), std::vector<std::string>{});
}

// --- the end --------------------------------------------------------------

// A key pressed during the start-up is seen before the first frame: the
// program ends without drawing one. Frame 1 is the retrace the palette is set
// at, inside the start-up.
TEST_F(BulgeRun, KeyBeforeTheFirstFrameEndsIt) {
    setenv("KORVEL_INPUT", "1:key 39", 1);
    setenv("KORVEL_FRAMES", "10", 1);
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(machine().audit(), std::vector<std::string>{});
}

// The mouse moved the moment the driver has the program's handler, before
// the first frame: the program ends without drawing one. The motion is made
// on the mouse hardware while mouse_init places the pointer, through the
// record's own slot.
TEST_F(BulgeRun, MouseMovedBeforeTheFirstFrameEndsIt) {
    setenv("KORVEL_FRAMES", "10", 1);
    static void (*place)(int32_t, int32_t) = nullptr;
    place = mouse.set_position;
    mouse.set_position = [](int32_t x, int32_t y) {
        machine().mouse().move(3 * pc::MouseDriver::mickeys_per_pixel, 0);
        place(x, y);
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(machine().audit(), std::vector<std::string>{});
}

} // namespace
