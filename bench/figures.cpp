/*
 * Turns raw benchmark runs into a table of figures judged against targets. CollectingReporter sits
 * between the library and its display reporter and files results under the benchmark's name. After
 * the run, rows_of walks the constant figures table, finds each value and baseline by name through
 * look_up, and makes finished texts that the plain and the Markdown printer both lay out. The
 * names in the table are the only link to the benchmarks, so a renamed benchmark shows up as not
 * run. print_failures works on the results directly, without the table.
 */
#include "bench/figures.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace bench {

// The default display reporter is chosen from the library's flags, so this object has to be made
// after benchmark::Initialize, as main does.
CollectingReporter::CollectingReporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}

// The library stops before running anything when this returns false, so the display reporter's
// answer is handed back.
bool CollectingReporter::ReportContext(const Context& context) {
    return display_->ReportContext(context);
}

// results_ lives as long as the reporter, so runs of one benchmark meet in the same entry even if
// they arrive in separate calls.
void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
    display_->ReportRuns(runs);
    for (const Run& run : runs) {
        // Means, medians and deviations over the repetitions arrive as runs too; only real
        // repetitions are kept.
        if (run.run_type != Run::RT_Iteration) continue;
        // function_name lacks the suffixes a full run name can carry, such as /repeats:9, so it
        // matches the table's names. Runs that differ only in their arguments would share one
        // entry.
        Result& r = results_[run.run_name.function_name];
        // One failed repetition marks the whole benchmark as skipped. Nothing clears the mark, so
        // a later good repetition does not bring its figure back; the last message stands.
        if (run.error_occurred) {
            r.skipped = true;
            r.message = run.error_message;
            continue;
        }
        // The adjusted time is per iteration in the benchmark's own unit, and the multiplier is
        // that unit's count in a second: 2 ms becomes 2 / 1000 = 0.002.
        const double seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        if (r.counters.empty() || seconds < r.seconds) {
            r.seconds = seconds;
            // Counters are replaced together with the time, so that two of them set against each
            // other, such as cpu_s and wall_s, come from the same repetition.
            r.counters.clear();
            for (const auto& [name, counter] : run.counters) r.counters[name] = counter.value;
        }
    }
}

// Some display formats write their closing part only here, so the call has to be passed on.
void CollectingReporter::Finalize() {
    display_->Finalize();
}

namespace {

// A unit only selects how format_value prints a number. Nothing is converted on the way, so a
// counter must already be in the unit named: MiB for mib, seconds for seconds.
enum class Unit { seconds, mib, per_second, times };
// The kind none goes with a null baseline_name, and the other two need a baseline to divide by.
enum class Ratio { times, percent, none };

// A benchmark's time per iteration, or one of its counters.
struct Measure {
    // Must equal the key under which ReportRuns files the result, including a part after a slash
    // such as /opaque.
    const char* benchmark;
    // Null selects the time per iteration instead of a counter.
    const char* counter = nullptr;
    Unit unit = Unit::seconds;
};

struct Part {
    // Null marks an unused slot of Figure::parts; rows_of tests it before it touches the measure.
    const char* name = nullptr;
    Measure measure = {nullptr};
    // The part is a figure of its own kind (a share, a count), shown as it
    // is: the floor of the same figure, measured on a minimal program.
    bool as_is = false;
};

struct Figure {
    const char* name;
    Measure value;
    // When null, baseline is not looked up and the ratio has to be Ratio::none.
    const char* baseline_name; // null: an absolute figure, compared with target directly
    Measure baseline;
    Ratio ratio;
    // A percentage is held as a fraction: 0.01 is printed as "<= 1.000 %". An absolute target is
    // in the unit of value, so 0.110 seconds is printed as "<= 110.00 ms".
    double target; // the largest ratio, or for an absolute figure the largest value
    // Lines under it, each a part of the figure's work measured on its own,
    // shown against the same baseline, or a floor of the figure: what no
    // implementation of it can go below.
    Part parts[3] = {};
};

// Fills the baseline of absolute figures. It has no benchmark name, so it must not be passed to
// look_up, which would build a string from a null pointer.
const Measure none{nullptr};

// The figures and their targets, in the order of the README's table.
// clang-format off
const Figure figures[] = {
    {"clear_page, mode 1 (76,800 bytes)", {"clear_page_mode1"},
     "memset of 76,800 bytes", {"memset_76800"}, Ratio::times, 1.5},
    {"put_bitmap, 140 x 140", {"put_bitmap_140"},
     "memcpy of 19,600 bytes", {"memcpy_19600"}, Ratio::times, 4,
     {{"its four gathers outside the machine", {"bitmap_passes_outside_machine/opaque"}}}},
    {"put_bitmap_masked, 140 x 140, half zeros", {"put_bitmap_masked_140_half_zeros"},
     "memcpy of 19,600 bytes", {"memcpy_19600"}, Ratio::times, 6,
     {{"its four gathers outside the machine", {"bitmap_passes_outside_machine/masked"}}}},
    {"hline(0, 319, y, c)", {"hline_0_319"},
     "memset of 320 bytes", {"memset_320"}, Ratio::times, 4,
     {{"its stores into four planes alone", {"hline_plane_stores_only"}}}},
    {"scan-out, 320 x 240 to 32-bit colour", {"scanout_320x240_xrgb"},
     "writing 307,200 bytes", {"write_307200"}, Ratio::times, 3,
     {{"its palette lookups alone", {"scanout_palette_only"}}}},
    {"rotate_points, 1000 points", {"rotate_points_1000"},
     "3 x 3 float matrix, 1000 points", {"float_matrix_1000"}, Ratio::times, 4},
    {"starfield frame, headless, virtual time", {"frame_cost/starfield"},
     "frame period of mode 1", {"mode1_frame_period"}, Ratio::percent, 0.01},
    {"bulge frame, headless, virtual time", {"frame_cost/bulge"},
     "frame period of mode 1", {"mode1_frame_period"}, Ratio::percent, 0.01},
    {"starfield host CPU, real time, headless", {"real_time_headless/starfield", "cpu_s"},
     "wall time", {"real_time_headless/starfield", "wall_s"}, Ratio::percent, 0.01},
    {"bulge host CPU, real time, headless", {"real_time_headless/bulge", "cpu_s"},
     "wall time", {"real_time_headless/bulge", "wall_s"}, Ratio::percent, 0.01},
    {"starfield host CPU, 960 x 720 window, Xvfb", {"real_time_window/starfield", "cpu_s"},
     "wall time", {"real_time_window/starfield", "wall_s"}, Ratio::percent, 0.05},
    {"bulge host CPU, 960 x 720 window, Xvfb", {"real_time_window/bulge", "cpu_s"},
     "wall time", {"real_time_window/bulge", "wall_s"}, Ratio::percent, 0.05},
    {"starfield + X server, 960 x 720 window", {"real_time_window/starfield", "with_server_cpu_s"},
     "wall time", {"real_time_window/starfield", "wall_s"}, Ratio::percent, 0.010,
     {{"floor: minimal SDL2 window, the same changes", {"window_floor/stars",
       "with_server_cpu_share"}, true},
      {"floor: plain Xlib + MIT-SHM, the same changes", {"xlib_floor/stars",
       "with_server_cpu_share"}, true}}},
    {"bulge + X server, 960 x 720 window", {"real_time_window/bulge", "with_server_cpu_s"},
     "wall time", {"real_time_window/bulge", "wall_s"}, Ratio::percent, 0.015,
     {{"floor: minimal SDL2 window, a lens as large", {"window_floor/lens", "with_server_cpu_share"},
       true}}},
    {"starfield + X server, 3840 x 2880 window",
     {"real_time_window/starfield_3840x2880", "with_server_cpu_s"},
     "wall time", {"real_time_window/starfield_3840x2880", "wall_s"}, Ratio::percent, 0.03,
     {{"floor: minimal SDL2 window, the same changes",
       {"window_floor/stars_3840x2880", "with_server_cpu_share"}, true},
      {"floor: plain Xlib + MIT-SHM, the same changes",
       {"xlib_floor/stars_3840x2880", "with_server_cpu_share"}, true}}},
    {"static picture + X server, 960 x 720 window",
     {"real_time_window/static_picture", "with_server_cpu_s"},
     "wall time", {"real_time_window/static_picture", "wall_s"}, Ratio::percent, 0.002,
     {{"floor: minimal SDL2 window, nothing new", {"window_floor/static_picture",
       "with_server_cpu_share"}, true},
      {"floor: plain Xlib + MIT-SHM, nothing new", {"xlib_floor/static_picture",
       "with_server_cpu_share"}, true},
      {"floor: one timed wait a frame, no window", {"window_floor/wake_only",
       "with_server_cpu_share"}, true}}},
    {"starfield window pixels sent / changed, 960 x 720",
     {"sent_pixels/starfield_960x720", "sent_per_changed", Unit::times}, nullptr, none,
     Ratio::none, 2},
    {"starfield window pixels sent / changed, 3840 x 2880",
     {"sent_pixels/starfield_3840x2880", "sent_per_changed", Unit::times}, nullptr, none,
     Ratio::none, 2},
    {"starfield wake-ups a second, window", {"real_time_window/starfield", "wakeups_per_s",
     Unit::per_second}, nullptr, none, Ratio::none, 65,
     {{"floor: minimal SDL2 window", {"window_floor/stars", "wakeups_per_s", Unit::per_second},
       true}}},
    {"starfield start to first frame, window", {"first_frame_window/starfield"},
     nullptr, none, Ratio::none, 0.110,
     {{"floor: minimal SDL2 window", {"first_frame_window/floor"}, true},
      {"floor: plain Xlib + MIT-SHM", {"first_frame_window/xlib_floor"}, true}}},
    {"starfield first frame in a window", {"first_frame_window/starfield"},
     "minimal SDL2 window", {"first_frame_window/floor"}, Ratio::times, 1.5,
     {{"floor: plain Xlib + MIT-SHM", {"first_frame_window/xlib_floor"}}}},
    {"starfield CPU to first frame, window", {"first_frame_window/starfield", "cpu_s"},
     "minimal SDL2 window", {"first_frame_window/floor", "cpu_s"}, Ratio::times, 1.5,
     {{"floor: plain Xlib + MIT-SHM", {"first_frame_window/xlib_floor", "cpu_s"}}}},
    {"starfield peak resident memory, window", {"first_frame_window/starfield", "peak_rss_mib",
     Unit::mib}, "minimal SDL2 window", {"first_frame_window/floor", "peak_rss_mib", Unit::mib},
     Ratio::times, 1.5,
     {{"floor: plain Xlib + MIT-SHM", {"first_frame_window/xlib_floor", "peak_rss_mib",
       Unit::mib}}}},
    {"starfield peak resident memory, headless", {"frame_cost/starfield", "peak_rss_mib", Unit::mib},
     nullptr, none, Ratio::none, 4,
     {{"floor: C++ runtime, 256 KiB written", {"memory_floor", "peak_rss_mib", Unit::mib}, true}}},
    {"bulge peak resident memory, headless", {"frame_cost/bulge", "peak_rss_mib", Unit::mib},
     nullptr, none, Ratio::none, 4,
     {{"floor: C++ runtime, 256 KiB written", {"memory_floor", "peak_rss_mib", Unit::mib}, true}}},
    {"starfield start to first frame, real time", {"first_frame/starfield"},
     nullptr, none, Ratio::none, 0.050},
    {"bulge start to first frame, real time", {"first_frame/bulge"},
     nullptr, none, Ratio::none, 0.050},
    {"starfield host CPU, window, recording 1080p H.264",
     {"real_time_window/starfield_recording_1080_h264", "cpu_s"},
     "wall time", {"real_time_window/starfield_recording_1080_h264", "wall_s"}, Ratio::percent, 0.15,
     {{"not recording", {"real_time_window/starfield", "cpu_s"}}}},
    {"bulge host CPU, window, recording 1080p H.264",
     {"real_time_window/bulge_recording_1080_h264", "cpu_s"},
     "wall time", {"real_time_window/bulge_recording_1080_h264", "wall_s"}, Ratio::percent, 0.15,
     {{"not recording", {"real_time_window/bulge", "cpu_s"}}}},
    {"2160p FFV1 of 10 s of starfield, one core", {"video_record/starfield_2160_ffv1"},
     "the video's duration", {"video_duration"}, Ratio::times, 1,
     {{"ffmpeg from the same PNG frames", {"video_ffmpeg/starfield_2160_ffv1"}}}},
    {"2160p FFV1 of 10 s of bulge, one core", {"video_record/bulge_2160_ffv1"},
     "the video's duration", {"video_duration"}, Ratio::times, 1,
     {{"ffmpeg from the same PNG frames", {"video_ffmpeg/bulge_2160_ffv1"}}}},
    {"1080p H.264 of 10 s of starfield", {"video_record/starfield_1080_h264"},
     "the video's duration", {"video_duration"}, Ratio::times, 1.0 / 3,
     {{"ffmpeg from the same PNG frames", {"video_ffmpeg/starfield_1080_h264"}}}},
    {"1080p H.264 of 10 s of bulge", {"video_record/bulge_1080_h264"},
     "the video's duration", {"video_duration"}, Ratio::times, 1.0 / 3,
     {{"ffmpeg from the same PNG frames", {"video_ffmpeg/bulge_1080_h264"}}}},
};
// clang-format on

std::string format_value(double v, Unit unit) {
    // Units with a fixed form are dealt with first; what remains is seconds, scaled by size. 0.05
    // gives "50.00 ms", 2.5e-7 gives "250.0 ns", and zero falls into the first range as "0.0 ns".
    char text[32];
    if (unit == Unit::mib) {
        std::snprintf(text, sizeof text, "%.1f MiB", v);
    } else if (unit == Unit::times) {
        std::snprintf(text, sizeof text, "%.2f x", v);
    } else if (unit == Unit::per_second) {
        std::snprintf(text, sizeof text, "%.1f /s", v);
    } else if (v < 1e-6) {
        std::snprintf(text, sizeof text, "%.1f ns", v * 1e9);
    } else if (v < 1e-3) {
        std::snprintf(text, sizeof text, "%.2f us", v * 1e6);
    } else if (v < 1) {
        std::snprintf(text, sizeof text, "%.2f ms", v * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.2f s", v);
    }
    return text;
}

std::string format_ratio(double r, Ratio kind) {
    // Every kind but percent is written as a multiple: 0.002 as percent gives "0.200 %", 1.5 as
    // times gives "1.50 x".
    char text[32];
    if (kind == Ratio::percent)
        std::snprintf(text, sizeof text, "%.3f %%", r * 100);
    else
        std::snprintf(text, sizeof text, "%.2f x", r);
    return text;
}

// The measure's value, or the reason there is none.
bool look_up(const Results& results, const Measure& m, double& value, std::string& why) {
    // value is written only on success and why only on failure, so a caller may pass in variables
    // that already hold something.
    auto found = results.find(m.benchmark);
    if (found == results.end()) {
        why = std::string("not run (") + m.benchmark + ")";
        return false;
    }
    const Result& r = found->second;
    // Tested before the numbers, because a skipped entry may still hold a time from a repetition
    // that worked.
    if (r.skipped) {
        why = r.message;
        return false;
    }
    if (!m.counter) {
        value = r.seconds;
        return true;
    }
    auto counter = r.counters.find(m.counter);
    if (counter == r.counters.end()) {
        why = std::string("no ") + m.counter + " from " + m.benchmark;
        return false;
    }
    value = counter->second;
    return true;
}

} // namespace

namespace {

// One figure of a run, its texts as both tables print them.
struct Row {
    // Points into the constant figures table, so it stays valid for as long as the program runs.
    const Figure* figure = nullptr;
    bool measured = false;
    std::string why; // when not measured
    std::string value, baseline, ratio, target;
    // Means something only when measured is true; a row without a measurement is neither met nor
    // missed.
    bool met = false;
    // The lines of the parts that were measured: name, value and ratio.
    struct PartLine {
        const char* name;
        std::string value, ratio;
    };
    std::vector<PartLine> parts;
};

// Gives one row for every figure, in table order, whether or not it was measured, so both printers
// show the same set.
std::vector<Row> rows_of(const Results& results) {
    std::vector<Row> rows;
    for (const Figure& f : figures) {
        Row row;
        row.figure = &f;
        double value = 0, base = 0;
        row.measured = look_up(results, f.value, value, row.why);
        // The baseline is looked up only once the value is found, so why names the first thing
        // that was lacking.
        if (row.measured && f.baseline_name)
            row.measured = look_up(results, f.baseline, base, row.why);
        // Filled in before the test for a measurement, because the Markdown table shows the target
        // of unmeasured figures too.
        row.target = f.ratio == Ratio::none ? "<= " + format_value(f.target, f.value.unit)
                                            : "<= " + format_ratio(f.target, f.ratio);
        if (row.measured) {
            // For a time of 3.0 us against a baseline of 2.4 us the ratio is 1.25, which meets a
            // target of 1.5. Without a baseline the value itself is compared.
            const double ratio = f.baseline_name ? value / base : value;
            // A baseline of zero gives infinity or NaN, and either counts as missed. A ratio
            // exactly on the target is met.
            row.met = std::isfinite(ratio) && ratio <= f.target;
            row.value = format_value(value, f.value.unit);
            row.baseline = f.baseline_name ? std::string(f.baseline_name) + " " +
                                                 format_value(base, f.baseline.unit)
                                           : "-";
            row.ratio = f.ratio == Ratio::none ? "-" : format_ratio(ratio, f.ratio);
            for (const Part& p : f.parts) {
                double part = 0;
                std::string ignored;
                // A part that could not be measured just loses its line; it changes neither the
                // figure's verdict nor any count.
                if (!p.name || !look_up(results, p.measure, part, ignored)) continue;
                // A share under a figure with a ratio goes in the ratio column with "-" as its
                // value: 0.004 under a percent figure reads "0.400 %". An as_is part under an
                // absolute figure shows its value and no ratio. Other parts are divided by the
                // figure's baseline, so under an absolute figure, where base stays 0, parts have
                // to be as_is.
                const bool share = p.as_is && f.ratio != Ratio::none;
                row.parts.push_back({p.name, share ? "-" : format_value(part, p.measure.unit),
                                     p.as_is ? (share ? format_ratio(part, f.ratio) : "")
                                             : format_ratio(part / base, f.ratio)});
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

// Unmeasured figures are counted apart and are not in the returned number, so 0 does not mean that
// everything was measured.
int print_figures(const Results& results, std::ostream& out) {
    int met = 0, missed = 0, skipped = 0;
    char line[400];
    out << "\nkorvel performance figures, each against its baseline from this run, built as "
        << KORVEL_BUILD << "\n\n";
    // The rows below repeat these column widths and have to change with them. They are minimum
    // widths: a longer name pushes its own line to the right.
    std::snprintf(line, sizeof line, "%-44s %-11s %-34s %-10s %-9s %s\n", "figure", "value",
                  "baseline", "ratio", "target", "");
    out << line;
    for (const Row& r : rows_of(results)) {
        if (!r.measured) {
            ++skipped;
            std::snprintf(line, sizeof line, "%-44s %s\n", r.figure->name, r.why.c_str());
            out << line;
            continue;
        }
        // The conditional yields the counter itself, so exactly one of the two goes up.
        ++(r.met ? met : missed);
        std::snprintf(line, sizeof line, "%-44s %-11s %-34s %-10s %-9s %s\n", r.figure->name,
                      r.value.c_str(), r.baseline.c_str(), r.ratio.c_str(), r.target.c_str(),
                      r.met ? "met" : "MISSED");
        out << line;
        for (const Row::PartLine& p : r.parts) {
            // Two spaces of indent and 42 columns make up the 44 of the figure column; the empty
            // text keeps the baseline column's place.
            std::snprintf(line, sizeof line, "  %-42s %-11s %-34s %s\n", p.name, p.value.c_str(),
                          "", p.ratio.c_str());
            out << line;
        }
    }
    // The total is every figure in the table: 30 met, 5 missed and 2 skipped read "30 of 37
    // targets met".
    std::snprintf(line, sizeof line, "\n%d of %d targets met, %d missed, %d not measured\n", met,
                  met + missed + skipped, missed, skipped);
    out << line;
    return missed;
}

void print_figures_markdown(const Results& results, std::ostream& out) {
    // Texts go into the cells unescaped, so a name in the figures table must not contain a
    // vertical bar, which would split its cell.
    out << "Built as " << KORVEL_BUILD << ".\n\n"
        << "| figure | value | baseline in the same run | ratio | target |\n"
           "|---|---|---|---|---|\n";
    for (const Row& r : rows_of(results)) {
        if (!r.measured) {
            // Every row needs five cells, so the baseline and ratio are left blank here; the
            // reason is shown only by print_figures.
            out << "| " << r.figure->name << " | not measured | | | " << r.target << " |\n";
            continue;
        }
        out << "| " << r.figure->name << " | " << r.value << " | " << r.baseline << " | " << r.ratio
            << " | " << r.target << (r.met ? " met" : " **missed**") << " |\n";
        for (const Row::PartLine& p : r.parts)
            out << "| &emsp;" << p.name << " | " << p.value << " | | " << p.ratio << " | |\n";
    }
}

int print_failures(const Results& results, std::ostream& out) {
    int failed = 0;
    // Goes through all collected benchmarks in name order, including those no figure uses.
    for (const auto& [name, r] : results) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test: "skipped, " further into a message does not excuse it.
        if (!r.skipped || r.message.rfind(deliberate_skip, 0) == 0) continue;
        // The heading comes with the first failure, so nothing at all is printed when there is
        // none.
        if (failed++ == 0) out << "\nFailed benchmarks:\n";
        out << "  " << name << ": " << r.message << "\n";
    }
    return failed;
}

} // namespace bench
