// What the window sends for the starfield: its frames as it captures them
// (headless, virtual time), each drawn over the one before by the window's
// scaler into a 960 x 720 or 3840 x 2880 picture, and the rectangles it
// would send summed, against the window pixels that changed (the source
// pixels that changed, times the square of the whole factor). The time is
// that of the drawing and gathering of rectangles alone, a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/run_length.h"
#include "pc/front_ends/common/sharp_scaler.h"
#include "tools/indexed_png.h"

namespace {

const std::string bin_dir = KORVEL_BIN_DIR;

// The starfield's frames, read once for both sizes.
const std::vector<pc::Frame>& starfield_frames(std::string& problem) {
    static std::vector<pc::Frame> frames;
    static std::string why;
    static bool done = false;
    if (done) {
        problem = why;
        return frames;
    }
    done = true;
    char name[] = "/tmp/korvel-sent-bench-XXXXXX";
    if (!mkdtemp(name)) {
        problem = why = "no scratch directory";
        return frames;
    }
    const std::string dir = name;
    const int count = bench::quick ? 30 : 300;
    bench::Settings s = {{"KORVEL_DISPLAY", "headless"},
                         {"KORVEL_TIME", "virtual"},
                         {"KORVEL_CLOCK", "12:00:00.00"},
                         {"KORVEL_FRAMES", std::to_string(count)},
                         {"KORVEL_CAPTURE", dir}};
    bench::ProgramRun r = bench::run_program(bin_dir + "/starfield", bin_dir, s, 300);
    if (!r.measured() || r.status != 0) {
        why = "starfield: " + (r.measured() ? bench::first_line(r.err) : r.problem);
    } else {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            files.push_back(e.path().string());
        // Named by frame number, with leading zeros.
        std::sort(files.begin(), files.end());
        for (const std::string& file : files) {
            indexed_png::Picture p;
            std::string error;
            if (!indexed_png::read(file, p, error)) {
                why = error;
                break;
            }
            pc::Frame f;
            f.number = uint32_t(frames.size() + 1);
            f.width = p.width;
            f.height = p.height;
            f.pixels = std::move(p.pixels);
            for (size_t c = 0; c < p.palette.size() && c < 256; ++c) {
                f.palette[3 * c] = uint8_t(p.palette[c].red >> 2);
                f.palette[3 * c + 1] = uint8_t(p.palette[c].green >> 2);
                f.palette[3 * c + 2] = uint8_t(p.palette[c].blue >> 2);
            }
            frames.push_back(std::move(f));
        }
        if (why.empty() && frames.size() < 2) why = "starfield captured no frames";
    }
    std::filesystem::remove_all(dir);
    problem = why;
    return frames;
}

void sent_pixels(benchmark::State& state, uint32_t factor) {
    std::string problem;
    const std::vector<pc::Frame>& frames = starfield_frames(problem);
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const uint32_t w = frames[0].width * factor, h = frames[0].height * factor;
    std::vector<uint32_t> picture(size_t(w) * h);
    pc::HostColours colours;
    for (uint32_t i = 0; i < 256; ++i) colours[i] = i * 0x010101u;
    for (auto _ : state) {
        pc::SharpScaler scaler;
        scaler.draw(frames[0], colours, picture.data(), w, w, h);
        uint64_t sent = 0, changed = 0, rects = 0, pairs = 0;
        double seconds = 0;
        for (size_t i = 1; i < frames.size(); ++i) {
            const pc::Frame &was = frames[i - 1], &now = frames[i];
            const bool comparable = was.width == now.width && was.height == now.height &&
                                    was.palette == now.palette;
            const auto start = std::chrono::steady_clock::now();
            scaler.draw(now, colours, picture.data(), w, w, h, comparable ? &was : nullptr);
            const std::vector<pc::Drawn>& drawn = scaler.drawn_rects();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                           .count();
            // A frame drawn whole (a new palette) is not a change to send.
            if (!comparable || now.width != frames[0].width) continue;
            ++pairs;
            for (size_t p = 0; p < now.pixels.size(); ++p)
                changed += now.pixels[p] != was.pixels[p] ? uint64_t(factor) * factor : 0;
            for (const pc::Drawn& d : drawn) sent += d.area();
            rects += drawn.size();
        }
        if (changed == 0) {
            state.SkipWithError("no pixel of the starfield changed");
            return;
        }
        state.SetIterationTime(seconds / double(frames.size() - 1));
        state.counters["sent_per_changed"] = double(sent) / double(changed);
        state.counters["changed_per_frame"] = double(changed) / double(pairs);
        state.counters["rects_per_frame"] = double(rects) / double(pairs);
    }
}

BENCHMARK_CAPTURE(sent_pixels, starfield_960x720, 3u)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sent_pixels, starfield_3840x2880, 12u)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMicrosecond);

} // namespace
