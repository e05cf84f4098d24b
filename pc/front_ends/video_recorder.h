// Recording the displayed frames as a video: every frame the machine shows,
// in order, at the mode's own refresh as the file's exact time base
// (constant frame rate), or re-timed evenly to a whole rate.
//
// .mkv is the lossless master: FFV1 in RGB, each decoded frame the captured
// picture's colours exactly. .mp4 (H.264) and .webm (VP9) are for sites:
// 4:2:0 at a fixed quality. With a height (or a whole factor), frames are
// scaled as the window scales them (SharpScaler: a whole factor, then the
// least linear smoothing) to the 4:3 picture of that height.
//
// The encoding runs on a thread of its own, so that a window's frames stay
// on time; the machine hands it each frame's indexes and palette and waits
// only when several frames are still queued (headless, the encoder's pace).
//
// The file is written as a temporary (a WholeFile) and given its name when
// the recording finishes, so a run killed outright leaves nothing, and
// every finished file plays. A failed write (a full disk) stops the
// recording with one line and leaves no file.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pc/core/exit_sequence.h"
#include "pc/core/settings.h"
#include "pc/devices/vga/crtc_timing.h"
#include "pc/devices/vga/frame.h"
#include "pc/front_ends/video_timing.h"
#include "pc/machine/front_end.h"

namespace pc {

struct VideoOptions {
    RecordFormat format = RecordFormat::mkv;
    std::optional<uint32_t> factor; // the window's whole factor of 240 lines
    std::optional<uint32_t> height; // lines
    std::optional<uint32_t> rate;   // re-timed to this many frames a second
    bool wide = false;              // 16:9, the 4:3 picture centred between black bars
};

// The options of KORVEL_RECORD_HEIGHT, KORVEL_RECORD_RATE and
// KORVEL_RECORD_ASPECT for `format`.
VideoOptions video_options(const Settings& s, RecordFormat format);

// The size of the video of `frame`: the frame's own without a height, else
// the 4:3 picture of that height (a factor: that many times the window's
// 240 lines, or the mode's own height when taller), both even; wide, the
// frame is 16:9 and the picture is `picture_width` wide from column
// `picture_x`, black on either side.
struct VideoSize {
    uint32_t width = 0, height = 0;
    uint32_t picture_x = 0, picture_width = 0;
};
VideoSize video_size(const VideoOptions& o, const Frame& frame);

class VideoRecorder final : public OpenWriter {
  public:
    // Starts a recording to `path`: its temporary is made now, so that a
    // directory that cannot take the file is known at once, and the codec
    // is looked for. Null and the reason in `error` when either fails.
    static std::unique_ptr<VideoRecorder> start(const std::string& path, const VideoOptions& o,
                                                std::string& error);
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // A displayed frame with the timing it is shown at. Empty while all is
    // well; a line to say otherwise: the re-timing at the first frame, or
    // why the recording stopped (a failed write; another picture size or
    // refresh, which ends the recording with the frames before).
    std::string add(const Frame& frame, const CrtcTiming& timing);
    // Encodes what is queued, finishes the file and gives it its name.
    // Empty, or why no file could be made.
    std::string finish();
    void finish_at_exit() override;

    bool stopped() const;
    bool empty() const { return frames_added_ == 0; }
    const std::string& path() const { return path_; }
    // Video frames encoded so far (all of them once finished).
    uint64_t frames_written() const;
    double seconds_written() const;

    struct Encoder;

  private:
    VideoRecorder(std::string path, const VideoOptions& o, std::unique_ptr<Encoder> e);
    void push_copies(const Frame& frame, uint32_t copies, bool same);

    std::string path_;
    VideoOptions options_;
    std::unique_ptr<Encoder> encoder_;
    uint64_t frames_added_ = 0;
    uint32_t first_number_ = 0, last_number_ = 0;
    uint32_t first_width_ = 0, first_height_ = 0;
    CrtcTiming first_timing_{};
    bool finished_ = false;
    std::optional<Retiming> retiming_;
    Frame held_; // the picture of the last frame added
};

// Wraps a front end so that the displayed frames (those
// KORVEL_CAPTURE_FRAMES selects) are recorded to the video KORVEL_RECORD
// names. A file that cannot be made or a codec the libraries lack stops the
// process at start with one line and status 2. The recording ends when text
// mode is set, the picture changes size or refresh, or the process exits.
std::unique_ptr<FrontEnd> with_video_record(std::unique_ptr<FrontEnd> shown, const Settings& s,
                                            RecordFormat format);

} // namespace pc
