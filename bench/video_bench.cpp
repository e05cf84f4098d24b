// The video recordings: ten seconds of each demo, headless in virtual time,
// recorded at 2160 lines lossless (FFV1) on one core and at 1080 lines as
// H.264, against the video's own duration; beside them, a plain `ffmpeg`
// encode of the same frames captured as PNG files, enlarged by the nearest
// pixel, with the same codec, settings and cores.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/child_run.h"
#include "bench/figures.h"
#include "bench/run_length.h"
#include "bench/xvfb.h"

namespace {

const std::string bin_dir = KORVEL_BIN_DIR;

// Both demos run mode X's 320 x 240 at 25.175 MHz, 800 dots x 527 lines: a
// frame lasts 2108 / 125 875 s, so 597 frames are ten seconds of video.
constexpr int ten_seconds_of_frames = 597;
constexpr double frame_seconds = 2108.0 / 125875.0;
const char* const frame_rate = "125875/2108";

int frames() {
    return bench::quick ? 30 : ten_seconds_of_frames;
}

struct Encode {
    const char* name;
    const char* ending;
    const char* height;
    const char* scale; // ffmpeg's nearest-pixel size of the same picture
    std::vector<std::string> ffmpeg_codec;
    bool one_core;
};

const Encode ffv1_2160{"2160_ffv1",
                       "mkv",
                       "2160",
                       "scale=2880:2160:flags=neighbor",
                       {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0"},
                       true};
const Encode h264_1080{"1080_h264",
                       "mp4",
                       "1080",
                       "scale=1440:1080:flags=neighbor",
                       {"-c:v", "libx264", "-preset", "superfast", "-crf", "16", "-tune",
                        "animation", "-pix_fmt", "yuv420p"},
                       false};

// A directory of the benchmark's own, gone afterwards.
struct Scratch {
    std::string path;
    Scratch() {
        char name[] = "/tmp/korvel-video-bench-XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~Scratch() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
};

// `program` and its arguments, on the last core alone when asked.
bench::ProgramRun run(const std::string& program, std::vector<std::string> args,
                      const bench::Settings& settings, bool one_core) {
    if (one_core) {
        const long last = sysconf(_SC_NPROCESSORS_ONLN) - 1;
        args.insert(args.begin(), {"-c", std::to_string(last), program});
        return bench::run_program("/usr/bin/taskset", bin_dir, settings, 900, args);
    }
    return bench::run_program(program, bin_dir, settings, 900, args);
}

bench::Settings demo_settings(int n) {
    return {{"KORVEL_DISPLAY", "headless"},
            {"KORVEL_TIME", "virtual"},
            {"KORVEL_CLOCK", "12:00:00.00"},
            {"KORVEL_FRAMES", std::to_string(n)}};
}

bool ran(benchmark::State& state, const bench::ProgramRun& r, const std::string& what) {
    if (!r.measured()) {
        state.SkipWithError((what + ": " + r.problem).c_str());
        return false;
    }
    if (r.status != 0) {
        state.SkipWithError((what + " exited with status " + std::to_string(r.status) + ": " +
                             bench::first_line(r.err))
                                .c_str());
        return false;
    }
    return true;
}

// The baseline: the duration of the video.
void video_duration(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(double(frames()) * frame_seconds);
}

// The machine's own recording: the whole run, the demo included.
void video_record(benchmark::State& state, const char* demo, const Encode& e) {
    Scratch dir;
    for (auto _ : state) {
        bench::Settings s = demo_settings(frames() - 1);
        s.push_back({"KORVEL_RECORD", dir.path + "/run." + e.ending});
        s.push_back({"KORVEL_RECORD_HEIGHT", e.height});
        bench::ProgramRun r = run(bin_dir + "/" + demo, {}, s, e.one_core);
        if (!ran(state, r, demo)) return;
        state.SetIterationTime(r.wall_seconds);
        state.counters["cpu_s"] = r.cpu_seconds;
        state.counters["bytes"] = double(std::filesystem::file_size(dir.path + "/run." + e.ending));
    }
}

// The same frames captured as PNG files (not timed), then encoded by ffmpeg.
void video_ffmpeg(benchmark::State& state, const char* demo, const Encode& e) {
    Scratch dir;
    const std::string frames_dir = dir.path + "/frames";
    std::filesystem::create_directory(frames_dir);
    bench::Settings s = demo_settings(frames() - 1);
    s.push_back({"KORVEL_CAPTURE", frames_dir});
    if (!ran(state, bench::run_program(bin_dir + "/" + demo, bin_dir, s, 900), demo)) return;
    for (auto _ : state) {
        std::vector<std::string> args = {"-y",
                                         "-loglevel",
                                         "error",
                                         "-framerate",
                                         frame_rate,
                                         "-i",
                                         frames_dir + "/frame_%06d.png",
                                         "-vf",
                                         e.scale};
        args.insert(args.end(), e.ffmpeg_codec.begin(), e.ffmpeg_codec.end());
        args.push_back(dir.path + "/out." + std::string(e.ending));
        bench::ProgramRun r = run("/usr/bin/ffmpeg", args, {}, e.one_core);
        if (!ran(state, r, "ffmpeg")) return;
        state.SetIterationTime(r.wall_seconds);
        state.counters["cpu_s"] = r.cpu_seconds;
    }
}

// The window's frames while it records: a window at 960 x 720 in real time
// runs a short and a long run, and the frames between them take, each, the
// time the long run took more over the frames it showed more. On time, that
// is the mode's frame, 2108 / 125 875 s (16.747 ms); a machine held up by
// the encoder (its queue full) shows them later, and the figure grows.
// Beside it, the same window not recording, in the same run.
void video_window_pace(benchmark::State& state, const char* demo, bool recording) {
    bench::VirtualDisplay x(1280, 1024);
    if (!x.ready()) {
        state.SkipWithError(
            (bench::deliberate_skip + std::string("no virtual display: ") + x.problem()).c_str());
        return;
    }
    Scratch dir;
    const int short_frames = 60, long_frames = bench::quick ? 180 : 600;
    auto run_for = [&](int n) {
        bench::Settings s = {{"DISPLAY", x.display()},        {"KORVEL_DISPLAY", "window"},
                             {"KORVEL_TIME", "real"},         {"KORVEL_SCALE", "3"},
                             {"KORVEL_CLOCK", "12:00:00.00"}, {"KORVEL_FRAMES", std::to_string(n)}};
        if (recording) {
            s.push_back({"KORVEL_RECORD", dir.path + "/run.mp4"});
            s.push_back({"KORVEL_RECORD_HEIGHT", "1080"});
        }
        return bench::run_program(bin_dir + "/" + demo, bin_dir, s, 120);
    };
    for (auto _ : state) {
        bench::ProgramRun short_run = run_for(short_frames);
        if (!ran(state, short_run, demo)) return;
        bench::ProgramRun long_run = run_for(long_frames);
        if (!ran(state, long_run, demo)) return;
        const double frame_s =
            (long_run.wall_seconds - short_run.wall_seconds) / double(long_frames - short_frames);
        state.SetIterationTime(frame_s);
        state.counters["frame_ms"] = frame_s * 1000;
        state.counters["late_share"] = frame_s / frame_seconds - 1;
        state.counters["cpu_share"] = (long_run.cpu_seconds - short_run.cpu_seconds) /
                                      (long_run.wall_seconds - short_run.wall_seconds);
    }
}

void one_run(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);
}

BENCHMARK(video_duration)->Apply(one_run);
BENCHMARK_CAPTURE(video_record, starfield_2160_ffv1, "starfield", ffv1_2160)->Apply(one_run);
BENCHMARK_CAPTURE(video_record, bulge_2160_ffv1, "bulge", ffv1_2160)->Apply(one_run);
BENCHMARK_CAPTURE(video_record, starfield_1080_h264, "starfield", h264_1080)->Apply(one_run);
BENCHMARK_CAPTURE(video_record, bulge_1080_h264, "bulge", h264_1080)->Apply(one_run);
BENCHMARK_CAPTURE(video_ffmpeg, starfield_2160_ffv1, "starfield", ffv1_2160)->Apply(one_run);
BENCHMARK_CAPTURE(video_ffmpeg, bulge_2160_ffv1, "bulge", ffv1_2160)->Apply(one_run);
BENCHMARK_CAPTURE(video_ffmpeg, starfield_1080_h264, "starfield", h264_1080)->Apply(one_run);
BENCHMARK_CAPTURE(video_ffmpeg, bulge_1080_h264, "bulge", h264_1080)->Apply(one_run);

} // namespace

namespace {
void one_pace(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(video_window_pace, starfield, "starfield", false)->Apply(one_pace);
BENCHMARK_CAPTURE(video_window_pace, starfield_recording_1080_h264, "starfield", true)
    ->Apply(one_pace);
BENCHMARK_CAPTURE(video_window_pace, bulge, "bulge", false)->Apply(one_pace);
BENCHMARK_CAPTURE(video_window_pace, bulge_recording_1080_h264, "bulge", true)->Apply(one_pace);
} // namespace
