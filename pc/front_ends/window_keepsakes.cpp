#include "pc/front_ends/window_keepsakes.h"

#include <cstdio>
#include <ctime>

#include "pc/core/exit_sequence.h"
#include "pc/front_ends/gif_recorder.h"
#include "pc/front_ends/screenshot.h"
#include "pc/front_ends/video_recorder.h"

namespace pc {

namespace {

void say(const std::string& line) {
    std::fprintf(stderr, "korvel: %s\n", line.c_str());
    std::fflush(stderr);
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
    }
    void graphics_mode_started() override { window_->graphics_mode_started(); }
    void text_mode_set() override {
        // The recording is of the window's picture, which goes now.
        stop_recording();
        window_->text_mode_set();
    }
    bool wants_frame(uint32_t number) const override {
        return recording() || window_->wants_frame(number);
    }
    void present(const Frame& frame) override {
        if (recording()) record(frame);
        if (window_->wants_frame(frame.number)) window_->present(frame);
    }
    void present_same(const Frame& frame) override {
        // A recording lengthens the frame before; the window leaves it standing.
        if (recording()) record(frame);
        if (window_->wants_frame(frame.number)) window_->present_same(frame);
    }
    void poll() override { window_->poll(); }
    void retrace_started() override { window_->retrace_started(); }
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

    void act(WindowChord c) {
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
        std::string name = shot_stem(program_, std::time(nullptr), on_show->number);
        std::string path;
        std::string problem;
        if (c == WindowChord::screenshot) {
            path = in_dir(name + ".png");
            problem = save_png(path, *on_show);
        } else {
            Frame shaped = in_screen_shape(*on_show, shown_scale);
            path = in_dir(name + "-" + std::to_string(shaped.width) + "x" +
                          std::to_string(shaped.height) + ".png");
            problem = save_png(path, shaped);
        }
        if (problem.empty())
            say("screenshot saved as " + path);
        else
            report_lost_output("no screenshot: " + problem);
    }

    void start_recording() {
        uint32_t frame = host() ? host()->frame_number() : 0;
        std::string path = in_dir(shot_stem(program_, std::time(nullptr), frame) + "." +
                                  record_format_ending(format_));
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
        window_->set_title_note("(recording, Alt+F9 stops)");
        say("recording to " + path + " (Alt+F9 stops)");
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
            window_->set_title_note("");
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
        window_->set_title_note("");
    }

    std::unique_ptr<WindowFrontEnd> window_;
    std::string dir_, program_;
    RecordFormat format_;
    VideoOptions video_;
    std::unique_ptr<GifRecorder> recorder_;
    std::unique_ptr<VideoRecorder> video_recorder_;
};

} // namespace

std::unique_ptr<FrontEnd> with_keepsakes(std::unique_ptr<WindowFrontEnd> window, const Settings& s,
                                         const std::string& program) {
    return std::make_unique<Keepsakes>(std::move(window), s.shots_dir.value_or("."), program, s);
}

} // namespace pc
