// Fuzz target: the animated GIF recording, round trip. The input describes
// a run of displayed frames (their size, pixels, palettes and how long each
// is on show); they are recorded by pc::GifRecorder as a run records them,
// the file is read back with giflib, and the pictures it shows must be the
// frames, in their order, for as long as they were on show.
//
// What the recording may leave out is what its rules allow: a frame like
// the one before, and one shown for less than two hundredths. So every GIF
// frame must be one of the frames, the first the first, later ones later;
// every delay at least two hundredths; all of them adding up to the run's
// duration (two hundredths at the least); and a run whose frames each last
// whole hundredths, two at least, comes back frame for frame.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "pc/devices/vga/dac_colour.h"
#include "pc/devices/vga/frame.h"
#include "pc/front_ends/gif_recorder.h"
#include "tests/support/gif_file.h"

namespace {

constexpr pc::Picoseconds ps_per_ms = 1'000'000'000;
constexpr pc::Picoseconds ps_per_hundredth = 10 * ps_per_ms;
constexpr size_t most_frames = 16;

std::string recording;

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "gif_fuzz: %s\n", what.c_str());
    std::abort();
}

// The input, read front to back; past its end every byte is missing.
struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool take(uint8_t& b) {
        if (at >= size) return false;
        b = data[at++];
        return true;
    }
};

struct Shown {
    pc::Frame frame;
    pc::Picoseconds at = 0, period = 0;
};

// A frame record: its time on show in milliseconds; flags (bits 0-3 pixel
// edits, 4-5 palette edits, 6 a picture one column wider, 7 every pixel
// set first); then that fill's index, the pixel edits (position low, high,
// index) and the palette edits (index, red, green, blue).
bool next_frame(Reader& in, const pc::Frame& before, Shown& out) {
    uint8_t ms = 0, flags = 0;
    if (!in.take(ms) || !in.take(flags)) return false;
    out.frame = before;
    out.period = pc::Picoseconds(ms) * ps_per_ms;
    if (flags & 0x80) {
        uint8_t v = 0;
        if (!in.take(v)) return false;
        std::fill(out.frame.pixels.begin(), out.frame.pixels.end(), v);
    }
    for (int i = 0; i < (flags & 0x0F); ++i) {
        uint8_t lo = 0, hi = 0, v = 0;
        if (!in.take(lo) || !in.take(hi) || !in.take(v)) return false;
        out.frame.pixels[(size_t(hi) << 8 | lo) % out.frame.pixels.size()] = v;
    }
    for (int i = 0; i < (flags >> 4 & 3); ++i) {
        uint8_t index = 0, r = 0, g = 0, b = 0;
        if (!in.take(index) || !in.take(r) || !in.take(g) || !in.take(b)) return false;
        // The DAC holds six bits.
        out.frame.palette[size_t(index) * 3] = r & 63;
        out.frame.palette[size_t(index) * 3 + 1] = g & 63;
        out.frame.palette[size_t(index) * 3 + 2] = b & 63;
    }
    if (flags & 0x40) {
        // Another size: its pixels are the first row's, the rest left as is.
        pc::Frame wider = out.frame;
        wider.width = out.frame.width + 1;
        wider.pixels.assign(size_t(wider.width) * wider.height, 0);
        out.frame = wider;
    }
    return true;
}

bool same_picture(const pc::Frame& a, const pc::Frame& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels &&
           a.palette == b.palette;
}

// A GIF frame shows `f` when its indexes are f's and its table holds f's
// colours as the machine shows them.
bool shows(const test::GifFrame& g, const pc::Frame& f) {
    if (g.pixels != f.pixels || g.palette.size() != 256) return false;
    for (size_t i = 0; i < 256; ++i) {
        const pc::Rgb8 c = pc::dac_entry_rgb8(f.palette, uint8_t(i));
        if (g.palette[i] != std::array<uint8_t, 3>{c.red, c.green, c.blue}) return false;
    }
    return true;
}

int64_t rounded_hundredths(pc::Picoseconds t) {
    return (t + ps_per_hundredth / 2) / ps_per_hundredth;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory when the host has a memory file system: every input writes
    // a file and reads it back.
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
    dir += "/gif_fuzz-XXXXXX";
    if (!mkdtemp(dir.data())) {
        std::perror("gif_fuzz: mkdtemp");
        std::exit(1);
    }
    recording = dir + "/recording.gif";
    static std::string remove_file = recording, remove_dir = dir;
    std::atexit([] {
        unlink(remove_file.c_str());
        rmdir(remove_dir.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    uint8_t w = 0, h = 0, seed = 0;
    if (!in.take(w) || !in.take(h) || !in.take(seed)) return 0;
    pc::Frame first;
    first.width = uint32_t(w % 32) + 1;
    first.height = uint32_t(h % 24) + 1;
    first.pixels.assign(size_t(first.width) * first.height, 0);
    for (size_t i = 0; i < first.palette.size(); ++i)
        first.palette[i] = uint8_t((i * (seed | 1) + seed) & 63);

    std::vector<Shown> run;
    pc::Frame before = first;
    pc::Picoseconds at = 0;
    Shown s;
    while (run.size() < most_frames && next_frame(in, before, s)) {
        s.frame.number = uint32_t(run.size() + 1);
        s.at = at;
        at += s.period;
        before = s.frame;
        run.push_back(s);
    }
    if (run.empty()) return 0;
    // The first frame sets the size; one of another ends the recording.
    const uint32_t width = run[0].frame.width, height = run[0].frame.height;

    unlink(recording.c_str());
    std::string problem;
    auto recorder = pc::GifRecorder::start(recording, problem);
    if (!recorder) finding("cannot start: " + problem);
    size_t recorded = 0;
    for (const Shown& shown : run) {
        const std::string said = recorder->add(shown.frame, shown.at, shown.period);
        const bool other_size = shown.frame.width != width || shown.frame.height != height;
        if (other_size) {
            if (said.find("the picture changed from") != 0) finding("another size: " + said);
            break;
        }
        if (!said.empty()) finding("add: " + said);
        ++recorded;
    }
    problem = recorder->finish();
    if (!problem.empty()) finding("finish: " + problem);
    recorder.reset();

    const test::GifFile gif = test::read_gif(recording);
    if (!gif.ok) finding("giflib cannot read the recording: " + gif.error);
    if (gif.width != width || gif.height != height) finding("the size");
    if (gif.frames.empty()) finding("no frame");
    if (!shows(gif.frames[0], run[0].frame)) finding("the first GIF frame is not the first frame");

    size_t j = 0;
    int64_t total = 0;
    for (size_t g = 0; g < gif.frames.size(); ++g) {
        while (j < recorded && !shows(gif.frames[g], run[j].frame)) ++j;
        if (j == recorded)
            finding("GIF frame " + std::to_string(g) + " is no frame, or out of order");
        const int delay = gif.frames[g].delay;
        if (delay < 2) finding("a delay of " + std::to_string(delay));
        total += delay;
    }
    const Shown& last = run[recorded - 1];
    const int64_t duration = rounded_hundredths(last.at + last.period - run[0].at);
    if (total != std::max<int64_t>(2, duration))
        finding("delays of " + std::to_string(total) + " hundredths for a run of " +
                std::to_string(duration));

    // Frames of whole hundredths, two at least: each picture comes back, for
    // as long as it and its copies after it were on show.
    bool whole = true;
    for (size_t i = 0; i < recorded; ++i)
        whole =
            whole && run[i].period % ps_per_hundredth == 0 && run[i].period >= 2 * ps_per_hundredth;
    if (whole) {
        size_t g = 0;
        for (size_t i = 0; i < recorded;) {
            size_t end = i + 1;
            pc::Picoseconds shown_for = run[i].period;
            while (end < recorded && same_picture(run[end].frame, run[i].frame))
                shown_for += run[end++].period;
            if (g >= gif.frames.size() || !shows(gif.frames[g], run[i].frame))
                finding("frame " + std::to_string(i) + " is not GIF frame " + std::to_string(g));
            if (gif.frames[g].delay != shown_for / ps_per_hundredth)
                finding("GIF frame " + std::to_string(g) + " lasts " +
                        std::to_string(gif.frames[g].delay) + " hundredths, not " +
                        std::to_string(shown_for / ps_per_hundredth));
            ++g;
            i = end;
        }
        if (g != gif.frames.size()) finding("more GIF frames than pictures");
    }
    return 0;
}
