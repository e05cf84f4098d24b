#include "pc/front_ends/window_keepsakes.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <unistd.h>

#include "pc/core/exit_sequence.h"
#include "pc/front_ends/gif_recorder.h"
#include "pc/front_ends/screenshot.h"
#include "pc/front_ends/video_recorder.h"
#include "pc/front_ends/window_pace.h"

namespace pc {

namespace {

void say(const std::string& line) {
    std::fprintf(stderr, "korvel: %s\n", line.c_str());
    std::fflush(stderr);
}

// How long the title confirms a save or points at the list of keys.
constexpr std::chrono::seconds title_note_time{3};

// "12:00:00.00", as KORVEL_CLOCK takes it.
std::string clock_text(uint32_t hundredths) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", hundredths / 360000 % 24,
                  hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
    return text;
}

class Keepsakes final : public FrontEnd {
  public:
    Keepsakes(std::unique_ptr<WindowFrontEnd> window, std::string dir, std::string program,
              const Settings& s)
        : window_(std::move(window)), dir_(std::move(dir)), program_(std::move(program)),
          format_(s.chord_format), video_(video_options(s, s.chord_format)) {
        window_->on_chord([this](WindowChord c) { act(c); });
    }

    void attach(HostPort& host) override {
        FrontEnd::attach(host);
        window_->attach(host);
        pace_.attach(host);
    }
    void graphics_mode_started() override {
        // The hint is for a person at a terminal; a log or a pipe that a
        // script reads for the run's problems is left to them.
        if (!hinted_ && isatty(STDERR_FILENO))
            say(std::string(window_chord_name(WindowChord::help)) + " lists the window's keys");
        hinted_ = true;
        window_->graphics_mode_started();
    }
    void text_mode_set() override {
        // The recording is of the window's picture, which goes now.
        stop_recording();
        pace_.let_go();
        window_->text_mode_set();
    }
    bool wants_frame(uint32_t number) const override {
        return recording() || window_->wants_frame(number);
    }
    void present(const Frame& frame) override {
        if (frame.width != shown_width_ || frame.height != shown_height_) {
            shown_width_ = frame.width;
            shown_height_ = frame.height;
            update_title();
        }
        if (recording()) record(frame);
        if (window_->wants_frame(frame.number)) window_->present(frame);
    }
    void present_same(const Frame& frame) override {
        // A recording lengthens the frame before; the window leaves it standing.
        if (recording()) record(frame);
        if (window_->wants_frame(frame.number)) window_->present_same(frame);
    }
    void poll() override {
        if (note_until_ && std::chrono::steady_clock::now() >= *note_until_) {
            note_until_.reset();
            moment_note_.clear();
            update_title();
        }
        window_->poll();
    }
    void retrace_started() override {
        pace_.retrace_started();
        window_->retrace_started();
    }
    void held_at_break(const BreakHit& hit, const VgaSnapshot& moment) override {
        window_->held_at_break(hit, moment);
    }
    void wait_until(std::chrono::steady_clock::time_point until) override {
        window_->wait_until(until);
    }

  private:
    void record(const Frame& frame) {
        if (video_recorder_) {
            // A line without a stop is the re-timing, said at the first frame.
            std::string line = video_recorder_->add(frame, host()->timing());
            if (!line.empty()) say(line);
            if (video_recorder_->stopped()) stop_recording();
            return;
        }
        std::string problem =
            recorder_->add(frame, host()->time(), host()->timing().frame_period());
        if (!problem.empty()) {
            say(problem);
            stop_recording();
        }
    }
    bool recording() const {
        return (recorder_ && !recorder_->stopped()) ||
               (video_recorder_ && !video_recorder_->stopped());
    }
    std::string in_dir(const std::string& name) const { return dir_ + "/" + name; }

    // The title after the program's name: what runs and how, the state,
    // and where the keys are: "starfield - 320x240 59.7 Hz, paused at frame
    // 1234, recording - Alt+/ keys".
    void update_title() {
        std::string parts;
        auto add = [&](const std::string& part) {
            if (part.empty()) return;
            if (!parts.empty()) parts += ", ";
            parts += part;
        };
        if (shown_width_ && host()) {
            char mode[64];
            std::snprintf(mode, sizeof mode, "%ux%u %.1f Hz", shown_width_, shown_height_,
                          host()->timing().refresh_hz());
            add(mode);
        }
        add(pace_.state());
        add(recording_note_);
        add(moment_note_);
        std::string note = parts.empty() ? "" : "\xE2\x80\x94 " + parts + " ";
        note += "\xE2\x80\x94 " + std::string(window_chord_name(WindowChord::help)) + " keys";
        window_->set_title_note(note);
    }
    // A note in the title for a moment.
    void note_for_a_moment(const std::string& note) {
        moment_note_ = note;
        note_until_ = std::chrono::steady_clock::now() + title_note_time;
        update_title();
    }
    void set_lasting_note(const std::string& note) {
        recording_note_ = note;
        update_title();
    }

    // stem + ending, or with -2, -3, ... before the ending when a file has
    // that name or this run gave it already (a recording not yet placed):
    // two shots in one second, or of one frame, are both kept.
    std::string free_path(const std::string& stem, const std::string& ending) {
        std::string path = in_dir(stem + ending);
        for (int n = 2; given_.count(path) || std::filesystem::exists(path); ++n)
            path = in_dir(stem + "-" + std::to_string(n) + ending);
        given_.insert(path);
        return path;
    }

    // The frame on show: the number of the latest frame, which the trace and
    // the inspector give it, though the picture may have stood since an
    // earlier one.
    uint32_t frame_now() const { return host() ? host()->frame_number() : 0; }

    // What a shot says of itself: enough to make it again headless.
    PngText shot_text(uint32_t frame) const {
        PngText text{
            {"Software", "korvel"}, {"program", program_}, {"frame", std::to_string(frame)}};
        if (!host()) return text;
        char line[128];
        std::snprintf(line, sizeof line, "%.6f", double(host()->time()) / 1e12);
        text.push_back({"machine time (s)", line});
        const std::string start = clock_text(host()->start_time_of_day());
        text.push_back({"clock at start", start});
        const CrtcTiming& t = host()->timing();
        std::snprintf(line, sizeof line, "%ux%u at %.3f Hz", shown_width_, shown_height_,
                      t.refresh_hz());
        text.push_back({"mode", line});
        text.push_back(
            {"settings", "KORVEL_DISPLAY=headless KORVEL_CLOCK=" + start +
                             " KORVEL_FRAMES=" + std::to_string(frame + 1) +
                             " KORVEL_CAPTURE=DIR KORVEL_CAPTURE_FRAMES=" + std::to_string(frame) +
                             " and the session's input (KORVEL_RECORD_INPUT) "
                             "as KORVEL_INPUT"});
        return text;
    }

    void show_help() {
        // One column for what each key does, two spaces past the longest name
        // ("Alt+Enter", "Alt+Pause").
        auto entry = [](std::string_view name, std::string_view does) {
            return "  " + std::string(name) +
                   std::string(name.size() < 9 ? 11 - name.size() : 2, ' ') + std::string(does);
        };
        std::vector<std::string> lines{"the window's keys (none reaches the program):"};
        lines.push_back(entry("Alt+Enter", "fullscreen or a window"));
        for (const auto& c : window_chord_keys) lines.push_back(entry(c.name, c.does));
        // The inspector's chords are the window's too (vga_panel_chords.cpp).
        lines.push_back(entry("Alt+I", "open or close the inspector panel"));
        lines.push_back(entry("Alt+G", "go on from a stop at a KORVEL_BREAK condition"));
        std::string list;
        for (const std::string& line : lines) list += line + "\n";
        std::fprintf(stderr, "korvel: %s", list.c_str());
        std::fflush(stderr);
        // On the picture as well, where the eyes are, until the next key.
        lines.push_back("");
        lines.push_back("any key hides this list");
        window_->show_help(lines);
        note_for_a_moment("keys on the picture and the terminal");
    }

    void act(WindowChord c) {
        if (c == WindowChord::help) {
            show_help();
            return;
        }
        if (pace_.act(c)) return;
        if (c == WindowChord::record) {
            if (recording())
                stop_recording();
            else
                start_recording();
            return;
        }
        const Frame* on_show = window_->frame_on_show();
        if (!on_show) {
            say("no picture on show to save");
            return;
        }
        const uint32_t frame = frame_now();
        const std::string stem = shot_stem(program_, std::time(nullptr), frame);
        std::string path;
        std::string problem;
        if (c == WindowChord::screenshot) {
            path = free_path(stem, ".png");
            problem = save_png(path, *on_show, shot_text(frame));
        } else {
            Frame shaped = in_screen_shape(*on_show, shown_scale);
            path = free_path(stem + "-" + std::to_string(shaped.width) + "x" +
                                 std::to_string(shaped.height),
                             ".png");
            problem = save_png(path, shaped, shot_text(frame));
        }
        if (problem.empty()) {
            say("screenshot saved as " + path);
            note_for_a_moment("saved " + std::filesystem::path(path).filename().string());
        } else {
            report_lost_output("no screenshot: " + problem);
        }
    }

    void start_recording() {
        // The recording starts with the frame on show, and is named by it.
        const uint32_t frame = frame_now();
        std::string path = free_path(shot_stem(program_, std::time(nullptr), frame),
                                     std::string(".") + record_format_ending(format_));
        std::string problem;
        bool started;
        if (format_ == RecordFormat::gif) {
            recorder_ = GifRecorder::start(path, problem);
            started = recorder_ != nullptr;
        } else {
            video_recorder_ = VideoRecorder::start(path, video_, problem);
            started = video_recorder_ != nullptr;
        }
        if (!started) {
            report_lost_output("no recording: " + problem);
            return;
        }
        const std::string stop = std::string(window_chord_name(WindowChord::record));
        set_lasting_note("recording (" + stop + " stops)");
        say("recording to " + path + " (" + stop + " stops)");
        if (const Frame* on_show = window_->frame_on_show()) {
            Frame first = *on_show;
            first.number = frame;
            record(first);
        }
    }

    void stop_recording() {
        if (video_recorder_) {
            std::string problem = video_recorder_->finish();
            if (!problem.empty()) say(problem);
            if (problem.empty() && video_recorder_->frames_written() > 0) {
                char line[64];
                std::snprintf(line, sizeof line, " (%llu frames, %.2f s)",
                              static_cast<unsigned long long>(video_recorder_->frames_written()),
                              video_recorder_->seconds_written());
                say("recorded " + video_recorder_->path() + line);
            }
            video_recorder_.reset();
            set_lasting_note("");
            return;
        }
        if (!recorder_) return;
        std::string problem = recorder_->finish();
        if (!problem.empty()) say(problem);
        if (recorder_->frames_written() > 0) {
            char line[64];
            std::snprintf(line, sizeof line, " (%u frames, %.2f s)", recorder_->frames_written(),
                          double(recorder_->hundredths_written()) / 100);
            say("recorded " + recorder_->path() + line);
        }
        recorder_.reset();
        set_lasting_note("");
    }

    std::unique_ptr<WindowFrontEnd> window_;
    std::string dir_, program_;
    RecordFormat format_;
    VideoOptions video_;
    std::unique_ptr<GifRecorder> recorder_;
    std::unique_ptr<VideoRecorder> video_recorder_;
    std::set<std::string> given_; // the paths this run's shots were given
    WindowPace pace_{*window_, [this] { update_title(); }};
    std::string recording_note_; // "recording (Alt+F9 stops)" meanwhile
    std::string moment_note_;    // a save confirmed, for a moment
    std::optional<std::chrono::steady_clock::time_point> note_until_;
    uint32_t shown_width_ = 0, shown_height_ = 0;
    bool hinted_ = false;
};

} // namespace

std::unique_ptr<FrontEnd> with_keepsakes(std::unique_ptr<WindowFrontEnd> window, const Settings& s,
                                         const std::string& program) {
    return std::make_unique<Keepsakes>(std::move(window), s.shots_dir.value_or("."), program, s);
}

} // namespace pc
