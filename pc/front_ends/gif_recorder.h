// Recording the displayed frames as an animated GIF, written as it goes.
//
// The colours are exact: a frame is at most 256 colours, so each GIF frame
// carries the frame's own indexes and palette (the first frame's palette is
// the global table; a frame whose palette differs from it gets its own).
// Only the rectangle that changed since the previous GIF frame is stored.
//
// Delays follow the machine's clock without drift: a GIF frame shown from
// machine time t to t' lasts round(t') - round(t) hundredths, times counted
// from the first frame, so any run of delays adds up to its real duration
// within a hundredth. A frame like the one before only lengthens that one's
// delay. GIF viewers do not honour delays below two hundredths, so at 60 or
// 70 frames a second some frames are left out, spread evenly: one that
// would start less than two hundredths after the previous GIF frame.
//
// The file is a valid GIF at every moment: it is made as a temporary file
// (a WholeFile: unnamed where the filesystem allows, so that a run killed
// before the first frame leaves nothing) and given its name once the first
// frame is in it, and each later frame is
// written behind the trailer before the trailer's byte becomes the frame's
// first, so a crash or a kill loses only the frame still held (whose delay
// is not known until the next one comes). The last frame, when the run
// ends less than two hundredths after it starts, takes its time from the
// frame before, or is left out.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "pc/core/clock.h"
#include "pc/core/exit_sequence.h"
#include "pc/core/settings.h"
#include "pc/core/whole_file.h"
#include "pc/devices/vga/frame.h"
#include "pc/machine/front_end.h"

struct GifFileType;

namespace pc {

// A recording that loses frames to a failed write says so in the line add()
// or finish() returns and makes the run's status a failure
// (lost_output_status); one still open at exit is finished then.
class GifRecorder final : public OpenWriter {
  public:
    // Starts a recording to `path`: its temporary is made now, so that a
    // directory that cannot take the file is known at once. Null and the
    // reason in `error` when it cannot be made.
    static std::unique_ptr<GifRecorder> start(const std::string& path, std::string& error);
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    // A displayed frame, on show from machine time `at` for `period`. Empty
    // while all is well; otherwise the recording has stopped (the file holds
    // every frame before) and this says why, in one line. A picture of
    // another size than the first ends the recording so.
    std::string add(const Frame& frame, Picoseconds at, Picoseconds period);
    // Writes the frame still held, lasting until the end of its period, and
    // closes the file. Empty, or why the last frame could not be written.
    std::string finish();
    void finish_at_exit() override;

    bool stopped() const { return fd_ < 0; }
    // Whether no frame has come yet.
    bool empty() const { return !holding_ && !has_canvas_; }
    const std::string& path() const { return path_; }
    // GIF frames in the file so far, and the hundredths they last together.
    uint32_t frames_written() const { return frames_written_; }
    int64_t hundredths_written() const { return hundredths_written_; }

  private:
    explicit GifRecorder(WholeFile file);
    std::string write_frame(const Frame& frame, int64_t delay);
    std::string encode(const Frame& frame, uint16_t delay);
    std::string commit();
    std::string set_last_delay(int64_t delay);
    std::string fail(const std::string& what, int error);
    void close_file();

    std::string path_;
    WholeFile file_;
    int fd_ = -1; // file_'s, while the recording goes on
    bool renamed_ = false;
    int64_t trailer_at_ = 0; // offset of the trailer byte, once renamed
    // Where the delay of the frame made last lies: in the chunk being made,
    // and in the file for the last frame written (-1: none yet).
    int64_t delay_in_chunk_ = 0, last_delay_at_ = -1;
    int64_t last_delay_ = 0;

    GifFileType* gif_ = nullptr;
    std::string bytes_; // what the encoder made since the last commit

    Frame canvas_; // the picture the file shows after its last frame
    bool has_canvas_ = false;
    std::array<uint8_t, 768> global_palette_{};

    Frame held_; // the latest frame kept, written when its delay is known
    bool holding_ = false;
    int64_t held_at_ = 0; // hundredths from the first frame, rounded
    Picoseconds origin_ = 0, end_ = 0;

    uint32_t frames_written_ = 0;
    int64_t hundredths_written_ = 0;

    friend int write_gif_bytes(GifFileType*, const unsigned char*, int);
};

// Wraps a front end so that the displayed frames (those KORVEL_CAPTURE_FRAMES
// selects) are recorded to KORVEL_RECORD. A file that cannot be made stops
// the process at start with one line naming KORVEL_RECORD and status 2; a
// write that fails later stops the recording with one line, the run goes
// on and ends with lost_output_status. The recording ends when text mode is
// set or the process exits.
std::unique_ptr<FrontEnd> with_record(std::unique_ptr<FrontEnd> shown, const Settings& s);

} // namespace pc
