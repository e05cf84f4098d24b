// What the window sends for the starfield: its frames as it captures them
// (headless, virtual time), each drawn over the one before by the window's
// scaler into a 960 x 720 or 3840 x 2880 picture, and the rectangles it
// would send summed, against the window pixels that changed (the source
// pixels that changed, times the square of the whole factor). The time is
// that of the drawing and gathering of rectangles alone, a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/starfield_frames.h"
#include "pc/front_ends/common/sharp_scaler.h"

namespace {

void sent_pixels(benchmark::State& state, uint32_t factor) {
    std::string problem;
    const std::vector<pc::Frame>& frames = bench::starfield_frames(problem);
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
            const bool comparable =
                was.width == now.width && was.height == now.height && was.palette == now.palette;
            const auto start = std::chrono::steady_clock::now();
            scaler.draw(now, colours, picture.data(), w, w, h, comparable ? &was : nullptr);
            const std::vector<pc::Drawn>& drawn = scaler.drawn_rects();
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
