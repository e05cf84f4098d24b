/*
 * Runs the starfield once per process, reads the PNG files it captured back into frames and keeps
 * them in memory, so that later callers share one run. From those same frames it also writes, at
 * most once, a text file of the pixels that differ between neighbouring frames. Both results stay
 * for the life of the process, and a failure is remembered with its reason just as a success is.
 */
#include "bench/starfield_frames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "bench/child_run.h"
#include "bench/run_length.h"
#include "tools/indexed_png.h"

namespace bench {

namespace {
const std::string bin_dir = KORVEL_BIN_DIR;

const std::vector<pc::Frame>& captured(std::string& problem) {
    static std::vector<pc::Frame> frames;
    static std::string why;
    static bool done = false;
    if (done) {
        problem = why;
        return frames;
    }
    // Set before the work starts, so a failed run is not tried again; later calls get the same
    // reason.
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
            // The PNG's 8-bit levels become the 6-bit ones of the VGA palette, three bytes a
            // colour: 255 gives 63, and the red of colour 5 lands at index 15.
            for (size_t c = 0; c < p.palette.size() && c < 256; ++c) {
                f.palette[3 * c] = uint8_t(p.palette[c].red >> 2);
                f.palette[3 * c + 1] = uint8_t(p.palette[c].green >> 2);
                f.palette[3 * c + 2] = uint8_t(p.palette[c].blue >> 2);
            }
            frames.push_back(std::move(f));
        }
        if (why.empty() && frames.size() < 2) why = "starfield captured no frames";
    }
    // Reached after a failed run or read too; the frames no longer need the files.
    std::filesystem::remove_all(dir);
    problem = why;
    return frames;
}

} // namespace

const std::vector<pc::Frame>& starfield_frames(std::string& problem) {
    return captured(problem);
}

std::string starfield_changes_file(std::string& problem) {
    // Constructed before the exit handler below is registered, so it is destroyed only after that
    // handler has read it.
    static std::string path;
    static std::string why;
    if (!path.empty() || !why.empty()) {
        problem = why;
        return path;
    }
    const std::vector<pc::Frame>& frames = captured(why);
    if (why.empty()) {
        const std::string name = "/tmp/korvel-starfield-changes-" + std::to_string(getpid());
        std::ofstream out(name, std::ios::trunc);
        for (size_t i = 1; i < frames.size(); ++i) {
            const pc::Frame &was = frames[i - 1], &now = frames[i];
            // Such a pair leaves no line at all, while a comparable pair without changes leaves an
            // empty one.
            if (was.width != now.width || was.height != now.height || was.palette != now.palette)
                continue;
            // Goes row by row from the left, so touching pixels of a row follow each other, as the
            // window floors need to join them. At width 320, p = 645 is x 5, y 2.
            for (size_t p = 0; p < now.pixels.size(); ++p)
                if (now.pixels[p] != was.pixels[p])
                    out << p % now.width << ' ' << p / now.width << ' ' << int(now.pixels[p])
                        << ' ';
            out << '\n';
        }
        // Closing flushes what is still buffered, so the test after it also catches a late write
        // error.
        out.close();
        if (out)
            path = name;
        else
            why = "cannot write " + name;
        // Gone with the benchmarks.
        if (!path.empty()) std::atexit([] { std::remove(path.c_str()); });
    }
    problem = why;
    return path;
}

} // namespace bench
