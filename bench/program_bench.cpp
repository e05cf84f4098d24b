// The built programs as a whole: what a frame costs in virtual time, the host
// CPU they take while running in real time (headless, and in a window under
// a virtual X server), their peak memory and how soon the first frame is
// shown. Each program runs in a process of its own through korvel_measure.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/figures.h"
#include "bench/run_length.h"
#include "bench/screen.h"
#include "bench/starfield_frames.h"
#include "harness/x_server.h"
#include "pc/machine/machine.h"
#include "pc/power_on.h"
#include <korvel/korvel.h>

namespace {

const std::string bin_dir = KORVEL_BIN_DIR;

std::string path_of(const char* program) {
    return bin_dir + "/" + program;
}

// The same DOS time at every start, so that every run draws the same stars
// and picks the same wallpaper.
const std::pair<std::string, std::string> fixed_clock = {"KORVEL_CLOCK", "12:00:00.00"};

// Skips the benchmark unless the program ran and ended cleanly.
bool ran_cleanly(benchmark::State& state, const bench::ProgramRun& run, const char* program) {
    if (!run.measured()) {
        state.SkipWithError((std::string(program) + ": " + run.problem).c_str());
        return false;
    }
    if (run.status != 0) {
        state.SkipWithError((std::string(program) + " exited with status " +
                             std::to_string(run.status) + ": " + bench::first_line(run.err))
                                .c_str());
        return false;
    }
    return true;
}

// A whole program's run is one measured iteration, timed by the run itself.
void one_run(benchmark::internal::Benchmark* b, benchmark::TimeUnit unit) {
    b->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(unit);
}
void one_run_ms(benchmark::internal::Benchmark* b) {
    one_run(b, benchmark::kMillisecond);
}
void one_run_us(benchmark::internal::Benchmark* b) {
    one_run(b, benchmark::kMicrosecond);
}

// The baseline of the frame figures: the time from one retrace start to the
// next in mode 1, on the machine's own clock.
void mode1_frame_period(benchmark::State& state) {
    bench::use_mode1();
    pc::Machine& machine = pc::program_machine();
    for (auto _ : state) {
        gfx.wait_retrace();
        const pc::Picoseconds from = machine.clock().now();
        gfx.wait_retrace();
        state.SetIterationTime(double(machine.clock().now() - from) * 1e-12);
    }
}
BENCHMARK(mode1_frame_period)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);

// Host CPU time per frame of a whole run in virtual time, start and end
// included; also the run's peak resident memory.
void frame_cost(benchmark::State& state, const char* program) {
    const uint32_t frames = bench::quick ? 30 : 2000;
    for (auto _ : state) {
        bench::ProgramRun run = bench::run_program(path_of(program), bin_dir,
                                                   {{"KORVEL_DISPLAY", "headless"},
                                                    {"KORVEL_TIME", "virtual"},
                                                    {"KORVEL_FRAMES", std::to_string(frames)},
                                                    fixed_clock},
                                                   120);
        if (!ran_cleanly(state, run, program)) break;
        state.SetIterationTime(run.cpu_seconds / frames);
        state.counters["frames"] = frames;
        state.counters["peak_rss_mib"] = run.peak_rss_mib;
    }
}
BENCHMARK_CAPTURE(frame_cost, starfield, "starfield")->Apply(one_run_us);
BENCHMARK_CAPTURE(frame_cost, bulge, "bulge")->Apply(one_run_us);

// The floor of the memory figures: bench/memory_floor.cpp, the C++ runtime
// and 256 KiB written, measured the same way.
void memory_floor(benchmark::State& state) {
    for (auto _ : state) {
        bench::ProgramRun run = bench::run_program(KORVEL_MEMORY_FLOOR, bin_dir, {}, 60);
        if (!ran_cleanly(state, run, "memory_floor")) break;
        state.SetIterationTime(run.wall_seconds);
        state.counters["peak_rss_mib"] = run.peak_rss_mib;
    }
}
BENCHMARK(memory_floor)->Apply(one_run_ms);

// The host CPU a demo takes while it runs in real time, against the wall time:
// a short run (start-up, a few frames, exit) is taken off a long one, so that
// what is left is the running alone. The whole long run is shown beside it.
void set_cpu_counters(benchmark::State& state, const bench::ProgramRun& run,
                      const bench::ProgramRun& short_run) {
    const double cpu = run.cpu_seconds - short_run.cpu_seconds;
    const double wall = run.wall_seconds - short_run.wall_seconds;
    state.SetIterationTime(wall > 0 ? wall : run.wall_seconds);
    state.counters["cpu_s"] = cpu;
    state.counters["wall_s"] = wall;
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : run.cpu_seconds / run.wall_seconds;
    state.counters["whole_run_cpu_share"] = run.cpu_seconds / run.wall_seconds;
}

uint32_t real_time_frames() {
    return bench::quick ? 20 : 300;
} // 5 s of mode 1

// A picture that stands costs so little a frame that the start-up of a run
// as short as a moving picture's would hide it: its long runs are longer.
enum class Picture { moving, standing };
uint32_t long_run_frames(Picture picture) {
    return real_time_frames() * (picture == Picture::standing ? 4 : 1);
}

uint32_t short_run_frames() {
    return bench::quick ? 5 : 30;
}

void real_time_headless(benchmark::State& state, const char* program) {
    auto run_for = [&](uint32_t frames) {
        return bench::run_program(path_of(program), bin_dir,
                                  {{"KORVEL_DISPLAY", "headless"},
                                   {"KORVEL_TIME", "real"},
                                   {"KORVEL_FRAMES", std::to_string(frames)},
                                   fixed_clock},
                                  60);
    };
    for (auto _ : state) {
        bench::ProgramRun short_run = run_for(short_run_frames());
        if (!ran_cleanly(state, short_run, program)) break;
        bench::ProgramRun run = run_for(real_time_frames());
        if (!ran_cleanly(state, run, program)) break;
        set_cpu_counters(state, run, short_run);
    }
}
BENCHMARK_CAPTURE(real_time_headless, starfield, "starfield")->Apply(one_run_ms);
BENCHMARK_CAPTURE(real_time_headless, bulge, "bulge")->Apply(one_run_ms);

// The same in a window (mode 1 at `scale` times its size) on an X server
// without a graphics card, so everything is drawn in software. The server
// works for the window too, so its CPU time is counted with the program's
// (taken off the short run's as the program's is); and the program's
// wake-ups a second (the times it gave up the processor to wait).
struct WindowRun {
    bench::ProgramRun run;
    double server_cpu_seconds = 0;
};

// The window figures' screen: larger than the largest window.
int screen_width(int scale) {
    return std::max(1280, 320 * scale + 256);
}
int screen_height(int scale) {
    return std::max(1024, 240 * scale + 192);
}

void set_window_counters(benchmark::State& state, const WindowRun& run,
                         const WindowRun& short_run) {
    set_cpu_counters(state, run.run, short_run.run);
    const double wall = run.run.wall_seconds - short_run.run.wall_seconds;
    const double server = run.server_cpu_seconds - short_run.server_cpu_seconds;
    state.counters["server_cpu_s"] = server;
    state.counters["server_cpu_share"] = wall > 0 ? server / wall : 0;
    state.counters["with_server_cpu_s"] = state.counters["cpu_s"].value + server;
    state.counters["with_server_cpu_share"] =
        wall > 0 ? state.counters["with_server_cpu_s"].value / wall : 0;
    state.counters["wakeups_per_s"] =
        wall > 0 ? (run.run.wakeups - short_run.run.wakeups) / wall : 0;
}

bool window_ran(benchmark::State& state, const bench::ProgramRun& run, const char* program) {
    if (run.measured() && run.status == 2 &&
        run.err.find("no window can be opened") != std::string::npos) {
        state.SkipWithError((bench::deliberate_skip + std::string("no window can be opened: ") +
                             bench::first_line(run.err))
                                .c_str());
        return false;
    }
    return ran_cleanly(state, run, program);
}

// The least disturbed of a few runs of `frames` frames: the one of least CPU
// time, the server's included, as other work on a shared machine only adds
// to it. None when a run failed (the benchmark then says why).
template <typename RunFor, typename Ran>
std::optional<WindowRun> least_of_runs(const RunFor& run_for, const Ran& ran, uint32_t frames) {
    const int runs = bench::quick ? 1 : 3;
    std::optional<WindowRun> least;
    for (int i = 0; i < runs; ++i) {
        WindowRun r = run_for(frames);
        if (!ran(r.run)) return std::nullopt;
        const auto cost = [](const WindowRun& w) {
            return w.run.cpu_seconds + w.server_cpu_seconds;
        };
        if (!least || cost(r) < cost(*least)) least = r;
    }
    return least;
}

// A window figure: `start(display, frames)` runs the program on an X server
// of its own, a short run and a long one, each the least disturbed of a few;
// `ran` says whether a run counts.
template <typename Start, typename Ran>
void measure_in_window(benchmark::State& state, int scale, Picture picture, const Start& start,
                       const Ran& ran) {
    std::string why;
    std::unique_ptr<harness::XServer> x =
        harness::XServer::start(screen_width(scale), screen_height(scale), why);
    if (!x) {
        state.SkipWithError(
            (bench::deliberate_skip + std::string("no virtual display: ") + why).c_str());
        return;
    }
    auto run_for = [&](uint32_t frames) {
        WindowRun r;
        const double server_before = bench::process_cpu_seconds(x->pid());
        r.run = start(x->display(), frames);
        r.server_cpu_seconds = bench::process_cpu_seconds(x->pid()) - server_before;
        return r;
    };
    for (auto _ : state) {
        std::optional<WindowRun> short_run = least_of_runs(run_for, ran, short_run_frames());
        if (!short_run) break;
        std::optional<WindowRun> run = least_of_runs(run_for, ran, long_run_frames(picture));
        if (!run) break;
        set_window_counters(state, *run, *short_run);
    }
}

void real_time_window(benchmark::State& state, const char* program, int scale,
                      Picture picture = Picture::moving, std::vector<std::string> args = {},
                      bench::Settings more = {}) {
    auto start = [&](const std::string& display, uint32_t frames) {
        bench::Settings settings = {{"DISPLAY", display},
                                    {"KORVEL_DISPLAY", "window"},
                                    {"KORVEL_TIME", "real"},
                                    {"KORVEL_SCALE", std::to_string(scale)},
                                    {"KORVEL_FRAMES", std::to_string(frames)},
                                    fixed_clock};
        settings.insert(settings.end(), more.begin(), more.end());
        return bench::run_program(path_of(program), bin_dir, settings, 60, args);
    };
    measure_in_window(state, scale, picture, start, [&](const bench::ProgramRun& run) {
        return window_ran(state, run, program);
    });
}
BENCHMARK_CAPTURE(real_time_window, starfield, "starfield", 3)->Apply(one_run_ms);
BENCHMARK_CAPTURE(real_time_window, bulge, "bulge", 3)->Apply(one_run_ms);
BENCHMARK_CAPTURE(real_time_window, starfield_3840x2880, "starfield", 12)->Apply(one_run_ms);
// The same window recording the whole run as a 1080-line H.264 video.
const bench::Settings recording_1080_h264 = {{"KORVEL_RECORD", "/tmp/korvel-bench-window.mp4"},
                                             {"KORVEL_RECORD_HEIGHT", "1080"}};
BENCHMARK_CAPTURE(real_time_window, starfield_recording_1080_h264, "starfield", 3, Picture::moving,
                  {}, recording_1080_h264)
    ->Apply(one_run_ms);
BENCHMARK_CAPTURE(real_time_window, bulge_recording_1080_h264, "bulge", 3, Picture::moving, {},
                  recording_1080_h264)
    ->Apply(one_run_ms);
// The same window with its inspector panel open beside it (a snapshot and a
// panel drawn four times a second): against real_time_window/starfield, the
// panel's cost.
BENCHMARK_CAPTURE(real_time_window, starfield_inspector_panel, "starfield", 3, Picture::moving, {},
                  {{"KORVEL_PANEL", "1"}})
    ->Apply(one_run_ms);
// A picture that stands: the modes example showing mode 1 until a key,
// which comes at the last frame; mode 1, so that its frames come as often as
// the floor's.
BENCHMARK_CAPTURE(real_time_window, static_picture, "modes", 3, Picture::standing, {"1"})
    ->Apply(one_run_ms);

// The floors of the window figures, in the same run: a minimal SDL2 program
// (bench/window_floor.cpp) and a plain Xlib one (bench/xlib_floor.cpp)
// showing as many frames in a window of the same size, measured the same
// way; in the stars mode, drawing what the starfield changes, from its own
// captures (bench/starfield_frames.h).
void floor_in_window(benchmark::State& state, const char* floor, const char* mode, int scale,
                     Picture picture) {
    std::string changes;
    if (std::strcmp(mode, "stars") == 0) {
        std::string problem;
        changes = bench::starfield_changes_file(problem);
        if (changes.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
    }
    auto start = [&](const std::string& display, uint32_t frames) {
        std::vector<std::string> args = {mode, std::to_string(320 * scale),
                                         std::to_string(240 * scale), std::to_string(frames)};
        if (!changes.empty()) args.push_back(changes);
        return bench::run_program(floor, bin_dir, {{"DISPLAY", display}}, 60, args);
    };
    measure_in_window(state, scale, picture, start,
                      [&](const bench::ProgramRun& run) { return ran_cleanly(state, run, floor); });
}
void window_floor(benchmark::State& state, const char* mode, int scale,
                  Picture picture = Picture::moving) {
    floor_in_window(state, KORVEL_WINDOW_FLOOR, mode, scale, picture);
}
void xlib_floor(benchmark::State& state, const char* mode, int scale,
                Picture picture = Picture::moving) {
    floor_in_window(state, KORVEL_XLIB_FLOOR, mode, scale, picture);
}
BENCHMARK_CAPTURE(window_floor, stars, "stars", 3)->Apply(one_run_ms);
BENCHMARK_CAPTURE(window_floor, stars_3840x2880, "stars", 12)->Apply(one_run_ms);
BENCHMARK_CAPTURE(window_floor, lens, "lens", 3)->Apply(one_run_ms);
BENCHMARK_CAPTURE(window_floor, static_picture, "static", 3, Picture::standing)->Apply(one_run_ms);
BENCHMARK_CAPTURE(xlib_floor, stars, "stars", 3)->Apply(one_run_ms);
BENCHMARK_CAPTURE(xlib_floor, stars_3840x2880, "stars", 12)->Apply(one_run_ms);
BENCHMARK_CAPTURE(xlib_floor, static_picture, "static", 3, Picture::standing)->Apply(one_run_ms);
// Below any window: a process that only wakes once a frame, the least a
// picture that stands can cost the host.
BENCHMARK_CAPTURE(window_floor, wake_only, "wake", 3, Picture::standing)->Apply(one_run_ms);

// From the start of the process to its first displayed frame, headless in
// real time. Frame 1 is the first retrace after the graphics mode is set, the
// first picture a display shows. Esc is pressed then, and the program leaves
// at its next look at the keyboard: the bulge program before it draws, the
// starfield after its own first frame (frame 2). So the time from making the
// process to its end bounds the time to frame 1, shutdown and exit included.
// The median of several runs.
void first_frame(benchmark::State& state, const char* program) {
    const int runs = bench::quick ? 1 : 7;
    for (auto _ : state) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            bench::ProgramRun run = bench::run_program(path_of(program), bin_dir,
                                                       {{"KORVEL_DISPLAY", "headless"},
                                                        {"KORVEL_TIME", "real"},
                                                        {"KORVEL_FRAMES", "1"},
                                                        fixed_clock},
                                                       30);
            if (!ran_cleanly(state, run, program)) break;
            times.push_back(run.wall_seconds);
        }
        if (int(times.size()) < runs) break;
        std::sort(times.begin(), times.end());
        state.SetIterationTime(times[times.size() / 2]);
        state.counters["runs"] = runs;
        state.counters["slowest_ms"] = times.back() * 1e3;
    }
}
BENCHMARK_CAPTURE(first_frame, starfield, "starfield")->Apply(one_run_ms);
BENCHMARK_CAPTURE(first_frame, bulge, "bulge")->Apply(one_run_ms);

} // namespace

namespace {

// From making the process to its end, for a program that shows one frame in
// a 960 x 720 window and leaves: the starfield with Esc at frame 1 (window
// opened, first frame shown, window closed, exit), and the floor, a minimal
// SDL2 program doing the same. The median of several runs.
template <typename Run> double median_of_runs(benchmark::State& state, const Run& run_once) {
    const int runs = bench::quick ? 1 : 7;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double t = run_once();
        if (t < 0) return -1;
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    state.counters["runs"] = runs;
    state.counters["slowest_ms"] = times.back() * 1e3;
    return times[times.size() / 2];
}

enum class FirstFrameOf { starfield, sdl_floor, xlib_floor };

void first_frame_window(benchmark::State& state, FirstFrameOf of) {
    const bool floor = of != FirstFrameOf::starfield;
    const char* floor_program =
        of == FirstFrameOf::xlib_floor ? KORVEL_XLIB_FLOOR : KORVEL_WINDOW_FLOOR;
    std::string why;
    std::unique_ptr<harness::XServer> x = harness::XServer::start(1280, 1024, why);
    if (!x) {
        state.SkipWithError(
            (bench::deliberate_skip + std::string("no virtual display: ") + why).c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<double> cpu;
        double peak_mib = 0;
        double t = median_of_runs(state, [&]() -> double {
            bench::ProgramRun run =
                floor ? bench::run_program(floor_program, bin_dir, {{"DISPLAY", x->display()}}, 30,
                                           {"first", "960", "720", "1"})
                      : bench::run_program(path_of("starfield"), bin_dir,
                                           {{"DISPLAY", x->display()},
                                            {"KORVEL_DISPLAY", "window"},
                                            {"KORVEL_TIME", "real"},
                                            {"KORVEL_SCALE", "3"},
                                            {"KORVEL_FRAMES", "1"},
                                            fixed_clock},
                                           30);
            if (!(floor ? ran_cleanly(state, run, floor_program)
                        : window_ran(state, run, "starfield")))
                return -1;
            cpu.push_back(run.cpu_seconds);
            peak_mib = std::max(peak_mib, run.peak_rss_mib);
            return run.wall_seconds;
        });
        if (t < 0) break;
        state.SetIterationTime(t);
        // Its CPU time (the median run's) and the largest peak of resident
        // memory, of the process and whatever it waited for: the whole start.
        std::sort(cpu.begin(), cpu.end());
        state.counters["cpu_s"] = cpu[cpu.size() / 2];
        state.counters["peak_rss_mib"] = peak_mib;
    }
}
BENCHMARK_CAPTURE(first_frame_window, starfield, FirstFrameOf::starfield)->Apply(one_run_ms);
BENCHMARK_CAPTURE(first_frame_window, floor, FirstFrameOf::sdl_floor)->Apply(one_run_ms);
BENCHMARK_CAPTURE(first_frame_window, xlib_floor, FirstFrameOf::xlib_floor)->Apply(one_run_ms);

} // namespace
