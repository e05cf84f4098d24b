// Scan-out: composing the picture the CRTC shows from the planes and turning
// it into host colours, as the window does at every retrace, beside writing
// the 32-bit picture's bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/screen.h"
#include "pc/devices/vga/dac_colour.h"
#include "pc/devices/vga/scanout.h"
#include "pc/machine/machine.h"
#include "pc/power_on.h"
#include <korvel/korvel.h>

namespace {

constexpr size_t frame_pixels = 320 * 240;

void scanout_320x240_xrgb(benchmark::State& state) {
    bench::use_mode1();
    // Random pixels through the default palette: no run of one colour to
    // make the lookups easy.
    Bitmap* picture_bits = gfx.create_bitmap(screen_width, screen_height);
    uint32_t seed = 7;
    for (int32_t i = 0; i < screen_width * screen_height; ++i) {
        seed = seed * 1664525u + 1013904223u;
        picture_bits->pixels[i] = uint8_t(seed >> 24);
    }
    gfx.put_bitmap(picture_bits, 0, 0);
    gfx.free_bitmap(picture_bits);
    gfx.show_page(1);
    pc::Machine& machine = pc::program_machine();
    pc::Frame frame;
    std::vector<uint32_t> picture(frame_pixels);
    for (auto _ : state) {
        pc::compose_frame(machine.vga(), machine.displayed_start(), frame);
        pc::frame_to_host(frame, pc::host_colours(frame.palette, pc::xrgb_order), picture.data(),
                          frame.width);
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    if (frame.width * frame.height != frame_pixels) state.SkipWithError("not a 320 x 240 frame");
    state.SetBytesProcessed(int64_t(state.iterations() * frame_pixels * 4));
}
BENCHMARK(scanout_320x240_xrgb);

// The palette step alone, from the composed frame to host colours: one table
// lookup per pixel. Not a figure: it shows what of the scan-out's time the
// lookups take.
void scanout_palette_only(benchmark::State& state) {
    bench::use_mode1();
    pc::Machine& machine = pc::program_machine();
    pc::Frame frame;
    pc::compose_frame(machine.vga(), machine.displayed_start(), frame);
    std::vector<uint32_t> picture(frame_pixels);
    for (auto _ : state) {
        pc::frame_to_host(frame, pc::host_colours(frame.palette, pc::xrgb_order), picture.data(),
                          frame.width);
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * frame_pixels * 4));
}
BENCHMARK(scanout_palette_only);

void write_307200(benchmark::State& state) {
    std::vector<uint32_t> picture(frame_pixels);
    uint8_t v = 0;
    for (auto _ : state) {
        std::memset(picture.data(), v++, picture.size() * 4);
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * frame_pixels * 4));
}
BENCHMARK(write_307200);

} // namespace
