// The Mode-X routines the demos spend their frames in, each beside the plain
// memory operation that moves the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/screen.h"
#include "pc/devices/vga/plane_store.h"
#include "pc/machine/machine.h"
#include <korvel/korvel.h>

namespace {

constexpr int32_t bitmap_side = 140; // the bulge program's lens
constexpr size_t bitmap_bytes = size_t(bitmap_side) * bitmap_side;
constexpr size_t mode1_page_bytes = 320 * 240;
constexpr size_t row_bytes_320 = 320;
// Where the bulge program puts its lens at the start: the middle of the screen.
constexpr int32_t lens_x = (320 - bitmap_side) / 2, lens_y = (240 - bitmap_side) / 2;

// A deterministic stream of pixel values.
uint32_t next_random(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A bitmap of random colours; with `half_zeros`, about half the pixels, in no
// pattern a branch predictor could learn, are colour 0.
Bitmap* random_bitmap(bool half_zeros) {
    Bitmap* b = gfx.create_bitmap(bitmap_side, bitmap_side);
    uint32_t state = 12345;
    for (size_t i = 0; i < bitmap_bytes; ++i) {
        uint32_t r = next_random(state);
        uint8_t colour = uint8_t(1 + r % 255);
        b->pixels[i] = half_zeros && (r & 0x10000) ? 0 : colour;
    }
    return b;
}

void clear_page_mode1(benchmark::State& state) {
    bench::use_mode1();
    uint32_t colour = 0;
    for (auto _ : state) {
        gfx.clear_page(colour++);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * mode1_page_bytes));
}
BENCHMARK(clear_page_mode1);

void memset_76800(benchmark::State& state) {
    std::vector<uint8_t> page(mode1_page_bytes);
    uint8_t colour = 0;
    for (auto _ : state) {
        std::memset(page.data(), colour++, page.size());
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * mode1_page_bytes));
}
BENCHMARK(memset_76800);

void put_bitmap_140(benchmark::State& state) {
    bench::use_mode1();
    Bitmap* b = random_bitmap(false);
    for (auto _ : state) {
        gfx.put_bitmap(b, lens_x, lens_y);
        benchmark::ClobberMemory();
    }
    gfx.free_bitmap(b);
    state.SetBytesProcessed(int64_t(state.iterations() * bitmap_bytes));
}
BENCHMARK(put_bitmap_140);

void put_bitmap_masked_140_half_zeros(benchmark::State& state) {
    bench::use_mode1();
    Bitmap* b = random_bitmap(true);
    for (auto _ : state) {
        gfx.put_bitmap_masked(b, lens_x, lens_y);
        benchmark::ClobberMemory();
    }
    gfx.free_bitmap(b);
    state.SetBytesProcessed(int64_t(state.iterations() * bitmap_bytes));
}
BENCHMARK(put_bitmap_masked_140_half_zeros);

// The four passes of put_bitmap as plain gathers into four 64 KiB arrays laid
// out like the planes, without the machine: ports, registers and address
// checks left out. Not a figure: it shows what the machine adds.
void bitmap_passes_outside_machine(benchmark::State& state, bool skip_zero) {
    // The bitmap is the library's, freed through the graphics table, which a
    // mode fills: this may be the first benchmark to run.
    bench::use_mode1();
    static uint8_t planes[4][0x10000];
    Bitmap* b = random_bitmap(skip_zero);
    const uint32_t dest = 19200 + uint32_t(lens_y) * 80 + uint32_t(lens_x) / 4;
    for (auto _ : state) {
        for (int32_t k = 0; k < 4; ++k) {
            const uint32_t plane = (uint32_t(lens_x) + uint32_t(k)) & 3;
            const uint32_t to = dest + (plane < (uint32_t(lens_x) & 3) ? 1 : 0);
            pc::gather_every_fourth(planes[plane] + to, 80, b->pixels + k, bitmap_side,
                                    uint32_t(bitmap_side + 3 - k) / 4, bitmap_side, skip_zero);
        }
        benchmark::ClobberMemory();
    }
    gfx.free_bitmap(b);
    state.SetBytesProcessed(int64_t(state.iterations() * bitmap_bytes));
}
BENCHMARK_CAPTURE(bitmap_passes_outside_machine, opaque, false);
BENCHMARK_CAPTURE(bitmap_passes_outside_machine, masked, true);

void memcpy_19600(benchmark::State& state) {
    std::vector<uint8_t> from(bitmap_bytes, 1), to(bitmap_bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bitmap_bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bitmap_bytes));
}
BENCHMARK(memcpy_19600);

void hline_0_319(benchmark::State& state) {
    bench::use_mode1();
    uint32_t colour = 0;
    for (auto _ : state) {
        gfx.hline(0, 319, 120, colour++);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * row_bytes_320));
}
BENCHMARK(hline_0_319);

// What hline(0, 319) must store, without the machine: a byte, 76 bytes, 2
// bytes and a byte in each of four planes 64 KiB apart, the four groups kept
// apart as the Map Mask writes between them keep them. Not a figure: it shows
// how much of the line's time is the planar layout itself.
void hline_plane_stores_only(benchmark::State& state) {
    static uint8_t planes[4][0x10000];
    benchmark::DoNotOptimize(planes);
    const uint32_t at = 19200 + 120 * 80; // page 1, row 120
    uint8_t colour = 0;
    for (auto _ : state) {
        for (auto& plane : planes) plane[at] = colour;
        benchmark::ClobberMemory();
        for (auto& plane : planes) plane[at + 79] = colour;
        benchmark::ClobberMemory();
        for (auto& plane : planes) std::memset(plane + at + 1, colour, 76);
        benchmark::ClobberMemory();
        for (auto& plane : planes) std::memset(plane + at + 77, colour, 2);
        benchmark::ClobberMemory();
        ++colour;
    }
    state.SetBytesProcessed(int64_t(state.iterations() * row_bytes_320));
}
BENCHMARK(hline_plane_stores_only);

void memset_320(benchmark::State& state) {
    std::vector<uint8_t> row(row_bytes_320);
    uint8_t colour = 0;
    for (auto _ : state) {
        std::memset(row.data(), colour++, row.size());
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * row_bytes_320));
}
BENCHMARK(memset_320);

} // namespace
