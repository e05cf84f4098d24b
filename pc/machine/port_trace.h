// A record of the program's port accesses, in order: what a logic analyser on
// the bus would show. Off unless asked for (a test, or KORVEL_TRACE); when on,
// bounded: the tests' record keeps the first `limit` accesses and counts the
// rest, the file stops at its line limit and says so in its last line.
//
// Each access carries the register it reached, by name, decoded from the
// index the adapter held at that moment ("seq.map_mask=0F"), and where the
// beam was: the frame number, the scan line and the machine time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pc/core/clock.h"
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
// the port, the value (hex) and what it reached.
std::string trace_line(const PortAccess& a);

class PortTrace {
  public:
    static constexpr size_t default_limit = 1 << 20;
    static constexpr size_t default_file_lines = 2'000'000;

    PortTrace() = default;
    PortTrace(const PortTrace&) = delete;
    PortTrace& operator=(const PortTrace&) = delete;
    ~PortTrace();

    // In memory: the first `limit` accesses from now on.
    void record(size_t limit = default_limit);
    // To a file, line by line as the accesses happen; false if it cannot be
    // written.
    bool write_to(const std::string& path, size_t line_limit = default_file_lines);
    bool active() const { return recording_ || file_; }

    void add(PortAccess a);
    // At every frame and before the process ends: the file is written as it
    // goes, so a run that crashes still leaves its trace.
    void flush();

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

    std::FILE* file_ = nullptr;
    size_t file_lines_left_ = 0;
    size_t file_cut_ = 0; // accesses not written after the limit
};

} // namespace pc
