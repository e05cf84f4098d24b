// A record of the program's port accesses, in order: what a logic analyser on
// the bus would show. Off unless asked for (a test, or KORVEL_TRACE); when on,
// bounded: the tests' record keeps the first `limit` accesses and counts the
// rest, the file stops at its line limit and says so in its last line.
//
// A trace file is whole or absent: it is written as a temporary file
// (WholeFile) and given its name when the run ends, through every exit, so
// that a run killed outright leaves no trace rather than one whose last line
// is cut (a write the kernel gives up on a kill stops at a page, not at a
// line). A path that is no regular file (a pipe, a terminal, /dev/stderr) is
// written to as the accesses happen, flushed at every frame.
//
// Each access carries the register it reached, by name, decoded from the
// index the adapter held at that moment ("seq.map_mask=0F"), and where the
// beam was: the frame number, the scan line and the machine time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/core/clock.h"
#include "pc/core/exit_sequence.h"
#include "pc/core/settings.h"
#include "pc/core/whole_file.h"
#include "pc/devices/vga/register_fields.h"
#include "pc/devices/vga/vga.h"

namespace pc {

struct PortAccess {
    // `call` is a real-mode service the program asked for between its
    // accesses ("int 10 ax=0013"), so that a trace reads in the program's order.
    enum class Kind : uint8_t { in, out, call };
    Kind kind = Kind::out;
    uint8_t width = 8; // bits: 8, or 16 for an output to an index/data pair
    uint16_t port = 0;
    uint16_t value = 0;
    uint32_t frame = 0; // frames shown so far
    uint32_t line = 0;  // the beam's scan line
    Picoseconds time = 0;
    // The register by name and what the access did to it: "seq.map_mask=0F"
    // (written), "crtc.vertical_retrace_end->8E" (read), "seq.index=map_mask"
    // (an index selected); for a call, the call.
    std::string what;
};

// The access named from the adapter's index registers as they stood just
// before it.
std::string describe_access(PortAccess::Kind kind, uint8_t width, uint16_t port, uint16_t value,
                            const Vga::Selection& before);

// One line of the trace file: frame, line, time in microseconds, the access,
// the port, the value (hex) and what it reached, with the fields of a
// register that has them: "seq.map_mask=0F (planes 0-3)".
std::string trace_line(const PortAccess& a);

// The fields of a register's value by the inspector's names
// (devices/vga/register_fields): a bit by its name when set, a field of
// several bits as name=value in hex, a set of planes as "planes 0,2".
// Empty for a register read as one number.
std::string register_fields_text(vga::RegisterFile file, unsigned index, uint8_t v);

// The same for what an access reached ("crtc.mode_control=E3"), empty when
// it is no register with fields.
std::string access_fields_text(const std::string& what);

class PortTrace final : public OpenWriter {
  public:
    static constexpr size_t default_limit = 1 << 20;
    static constexpr size_t default_file_lines = 2'000'000;

    // What the file holds, for a person reading it: the frames asked for
    // (KORVEL_TRACE_FRAMES), the accesses the filter names
    // (KORVEL_TRACE_FILTER: a port, or the beginning of a register's name),
    // a run of DAC data bytes as one line, and after each frame a summary
    // of all its writes ("# frame 12: 1034 writes: ...").
    struct FileOptions {
        std::vector<FrameRange> frames;  // empty: every frame
        std::vector<std::string> filter; // empty: every access
        size_t line_limit = default_file_lines;
    };

    PortTrace() = default;
    PortTrace(const PortTrace&) = delete;
    PortTrace& operator=(const PortTrace&) = delete;
    ~PortTrace();

    // In memory: the first `limit` accesses from now on.
    void record(size_t limit = default_limit);
    // To a file; false, with why in `error`, if it cannot be made or its
    // first line cannot be written.
    bool write_to(const std::string& path, std::string& error,
                  size_t line_limit = default_file_lines);
    bool write_to(const std::string& path, std::string& error, FileOptions options);
    bool active() const { return recording_ || fd_ >= 0; }

    // An access; a file that cannot take it stops the run with one line and
    // lost_output_status, leaving no trace file (or, on a stream, what it
    // took).
    void add(PortAccess a);
    // At every frame: a stream is written as it goes.
    void flush();
    // Writes the rest and gives the file its name. Empty, or why not (the
    // file is then left out).
    std::string finish();
    void finish_at_exit() override;

    const std::vector<PortAccess>& entries() const { return entries_; }
    size_t dropped() const { return dropped_; }
    void clear() {
        entries_.clear();
        dropped_ = 0;
    }

  private:
    bool recording_ = false;
    size_t limit_ = 0;
    std::vector<PortAccess> entries_;
    size_t dropped_ = 0;

    bool write_out();
    void fail();
    void close_file();
    void file_add(const PortAccess& a);
    bool passes(const PortAccess& a) const;
    void count(const PortAccess& a);
    void end_frame();
    void end_run();
    void put_line(const std::string& line, const PortAccess& a);

    FileOptions options_;
    // The frame being summarised: its writes by register, the start
    // address written, the DAC entries written.
    struct FrameSummary {
        uint32_t frame = 0;
        bool any = false;
        uint32_t writes = 0;
        std::map<std::string, uint32_t> by_register;
        int start_high = -1, start_low = -1;
        int dac_first = -1, dac_last = -1;
    } summary_;
    // A run of DAC data bytes: its first access, how many, the last's name.
    std::optional<PortAccess> run_first_;
    size_t run_count_ = 0;
    std::string run_last_;

    std::string path_;
    WholeFile file_; // a regular file's temporary
    int fd_ = -1;    // where the lines go: file_'s, or the stream's
    bool stream_ = false;
    std::string pending_; // whole lines not written yet
    size_t file_lines_left_ = 0;
    size_t file_cut_ = 0; // accesses not written after the limit
};

} // namespace pc
