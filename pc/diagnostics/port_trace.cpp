/*
 * Turns port accesses into lines of text and keeps them in memory, in a file, or both.
 * describe_access names the register an access reached, and trace_line adds frame, line, time and
 * decoded fields. add() feeds file_add(), which skips frames outside the chosen ranges, counts the
 * access for the frame's summary, applies the name filter and folds runs of DAC bytes into one
 * line. Finished lines gather in pending_ until write_out() sends them. write_to() has to open the
 * trace first, and finish() must end it, since a regular file is put in place only then.
 */
#include "pc/diagnostics/port_trace.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

#include "pc/core/journal.h"
#include "pc/core/stop.h"
#include "pc/core/trace_names.h"
#include "pc/devices/vga/register_fields.h"
#include "platform/vga.h"

namespace pc {
namespace {

namespace vport = vga::port;

std::string hex2(unsigned v) {
    return format("%02X", v & 0xFF);
}

// "file.register=VV" for a write, "file.register->VV" for a read.
std::string reached(PortAccess::Kind kind, const std::string& name, uint8_t value) {
    return name + (kind == PortAccess::Kind::in ? "->" : "=") + hex2(value);
}

using trace_names::File;

std::string in_file(File file, uint8_t index) {
    return trace_names::register_name(file, index);
}

// The latched attribute index may carry bits beyond the register number; they are masked off, as
// Vga does, before a name is looked up.
uint8_t attribute_index(uint8_t v) {
    return uint8_t(v & vga::attr::index_bits);
}

// An 8-bit access to one port, named by the trace's table
// (core/trace_names).
std::string describe_byte(PortAccess::Kind kind, uint16_t port, uint8_t v,
                          const Vga::Selection& at) {
    const bool in = kind == PortAccess::Kind::in;
    // An index written is shown as the register it selects.
    auto selects = [&](File file, uint8_t index) {
        const char* name = trace_names::own_port(port, in);
        if (in) return reached(kind, name, v);
        const std::string chosen = in_file(file, index); // "crtc.offset"
        return std::string(name) + "=" + chosen.substr(chosen.find('.') + 1);
    };
    switch (port) {
    case vport::seq_index: return selects(File::seq, v);
    case vport::seq_data: return reached(kind, in_file(File::seq, at.seq), v);
    case vport::gc_index: return selects(File::gc, v);
    case vport::gc_data: return reached(kind, in_file(File::gc, at.gc), v);
    case vport::crtc_index: return selects(File::crtc, v);
    case vport::crtc_data: return reached(kind, in_file(File::crtc, at.crtc), v);
    case vport::attribute:
        // A read of this port gives the index back, and a write with the flip-flop clear sets it;
        // a write with it set is data for the register latched earlier.
        if (in || !at.attr_expects_data) return selects(File::attr, attribute_index(v));
        return reached(kind, in_file(File::attr, attribute_index(at.attr)), v);
    case vport::attribute_read:
        return reached(kind, in_file(File::attr, attribute_index(at.attr)), v);
    case vport::dac_read_index:
    case vport::dac_write_index:
        // The entry an index selects, in decimal as the data bytes name it.
        if (!in) return format("%s=%u", trace_names::own_port(port, in), unsigned(v));
        break;
    case vport::dac_data: {
        const unsigned entry = in ? at.dac_read_entry : at.dac_write_entry;
        const uint8_t component = in ? at.dac_read_component : at.dac_write_component;
        return reached(kind, format("dac[%u].%s", entry, trace_names::dac_component(component)), v);
    }
    default: break;
    }
    if (const char* name = trace_names::own_port(port, in)) return reached(kind, name, v);
    return reached(kind, format("port_%04X", unsigned(port)), v);
}

} // namespace

// `before` must be taken ahead of the access, because the access itself moves the DAC on and turns
// the attribute flip-flop. The low byte of a 16-bit value belongs to `port`, the high byte to the
// port after it.
std::string describe_access(PortAccess::Kind kind, uint8_t width, uint16_t port, uint16_t value,
                            const Vga::Selection& before) {
    if (width == 8) return describe_byte(kind, port, uint8_t(value), before);
    // A 16-bit output: the index to `port`, the value to the data port after
    // it, one access. The data byte reaches the register the index selects.
    const uint8_t index = uint8_t(value), data = uint8_t(value >> 8);
    Vga::Selection after = before;
    // All three indexes can be set at once, as describe_byte looks only at the one for the data
    // port. Writing 0x0F02 to the sequencer's index port is named as 0F written to register 2.
    after.seq = after.gc = after.crtc = index;
    switch (port) {
    case vport::seq_index:
    case vport::gc_index:
    case vport::crtc_index: return describe_byte(kind, uint16_t(port + 1), data, after);
    default:
        return describe_byte(kind, port, index, before) + " " +
               describe_byte(kind, uint16_t(port + 1), data, before);
    }
}

namespace {

struct FieldsOf {
    vga::RegisterFile file;
    uint8_t index;
};

vga::RegisterFile register_file(trace_names::File f) {
    switch (f) {
    case trace_names::File::seq: return vga::RegisterFile::sequencer;
    case trace_names::File::gc: return vga::RegisterFile::graphics;
    case trace_names::File::crtc: return vga::RegisterFile::crtc;
    case trace_names::File::attr: return vga::RegisterFile::attribute;
    }
    return vga::RegisterFile::sequencer;
}

// The registers whose fields a line decodes, by the trace's name.
const std::unordered_map<std::string_view, FieldsOf>& decoded_registers() {
    // The map is built once, on first use. Its keys are views of the names in trace_names::all(),
    // which must therefore outlive it; a name met twice keeps its first entry. The miscellaneous
    // output register has no file in that table, so it is matched by port, and only under its
    // written name.
    static const std::unordered_map<std::string_view, FieldsOf> map = [] {
        std::unordered_map<std::string_view, FieldsOf> m;
        for (const trace_names::Name& n : trace_names::all()) {
            if (n.file)
                m.emplace(n.name, FieldsOf{register_file(*n.file), n.index});
            else if (n.port == vport::misc_output && n.written)
                m.emplace(n.name, FieldsOf{vga::RegisterFile::misc_output, 0});
        }
        return m;
    }();
    return map;
}

// A set of planes as a person counts them: "planes 0-3", "planes 0,2",
// "planes none".
std::string planes_text(unsigned bits) {
    if (bits == 0) return "planes none";
    std::string text = "planes ";
    bool first = true;
    for (unsigned i = 0; i < 4; ++i) {
        if (!(bits >> i & 1)) continue;
        // Stretches the run over consecutive planes, then resumes after it: bits 0xB give "planes
        // 0-1,3".
        unsigned last = i;
        while (last + 1 < 4 && (bits >> (last + 1) & 1)) ++last;
        if (!first) text += ',';
        first = false;
        text += char('0' + i);
        if (last != i) {
            text += '-';
            text += char('0' + last);
        }
        i = last;
    }
    return text;
}

} // namespace

std::string register_fields_text(vga::RegisterFile file, unsigned index, uint8_t v) {
    std::string text;
    for (const vga::RegisterField& f : vga::register_fields(file, index)) {
        // A register read as one number says no more than its value does.
        if (f.mask == 0xFF || std::string_view(f.name) == "value") continue;
        const int shift = std::countr_zero(f.mask);
        const unsigned bits = unsigned(v & f.mask);
        std::string piece;
        // A clear flag is left out, while a wider field is shown even at zero.
        if (std::has_single_bit(f.mask)) {
            if (!bits) continue;
            piece = f.name;
        } else if (std::string_view(f.name) == "planes") {
            piece = planes_text(bits >> shift);
        } else {
            // A field of bits apart reads as they stand, as the inspector
            // shows it; one of bits together as its number.
            const bool together = std::has_single_bit(unsigned(f.mask >> shift) + 1);
            piece = format("%s=%X", f.name, together ? bits >> shift : bits);
        }
        text += text.empty() ? "(" : " ";
        text += piece;
    }
    if (!text.empty()) text += ")";
    return text;
}

std::string access_fields_text(const std::string& what) {
    // "name=VV" written, "name->VV" read; an index selected or a pair of
    // registers has no fields to show.
    const size_t arrow = what.find("->");
    const size_t at = arrow != std::string::npos ? arrow : what.find('=');
    if (at == std::string::npos || what.find(' ') != std::string::npos) return {};
    const auto& map = decoded_registers();
    const auto found = map.find(std::string_view(what).substr(0, at));
    if (found == map.end()) return {};
    const size_t digits = at + (arrow != std::string::npos ? 2 : 1);
    const uint8_t v = uint8_t(std::strtoul(what.c_str() + digits, nullptr, 16));
    return register_fields_text(found->second.file, found->second.index, v);
}

// Time is in picoseconds, so 2,500,000 prints as 2.500. A 16-bit value takes four hex digits and
// an 8-bit one two; a call has no port or value, so its line ends with its text.
std::string trace_line(const PortAccess& a) {
    const double microseconds = double(a.time) / 1e6;
    if (a.kind == PortAccess::Kind::call)
        return format("%u %u %.3f call %s", a.frame, a.line, microseconds, a.what.c_str());
    const char* access = a.kind == PortAccess::Kind::in ? "in" : "out";
    std::string line =
        format(a.width == 16 ? "%u %u %.3f %s%u %04X %04X %s" : "%u %u %.3f %s%u %04X %02X %s",
               a.frame, a.line, microseconds, access, unsigned(a.width), unsigned(a.port),
               unsigned(a.value), a.what.c_str());
    if (std::string fields = access_fields_text(a.what); !fields.empty()) {
        line += ' ';
        line += fields;
    }
    return line;
}

namespace {
// Whole lines are written in pieces of about this much.
constexpr size_t write_piece = 1 << 16;
} // namespace

PortTrace::~PortTrace() {
    finish();
}

// Starts the record in memory, independent of a trace to a file: add() serves both, and past
// `limit` accesses it only counts what it drops.
void PortTrace::record(size_t limit) {
    recording_ = true;
    limit_ = limit;
    clear();
}

bool PortTrace::write_to(const std::string& path, std::string& error, size_t line_limit) {
    FileOptions options;
    options.line_limit = line_limit;
    return write_to(path, error, std::move(options));
}

bool PortTrace::write_to(const std::string& path, std::string& error, FileOptions options) {
    // An earlier trace is ended first, while options_, path_ and fd_ are still its own.
    finish();
    options_ = std::move(options);
    summary_ = {};
    run_first_.reset();
    run_count_ = 0;
    const size_t line_limit = options_.line_limit;
    path_ = path;
    struct stat st {};
    // An existing path that is not a regular file, such as a pipe or a terminal, is written
    // directly, since placing a finished file there would replace it. Anything else, a missing
    // file included, goes through file_ and is placed by finish().
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        stream_ = true;
        if (fd_ < 0) {
            error = "cannot open " + path + ": " + std::strerror(errno);
            return false;
        }
    } else {
        if (!file_.open(path, error)) return false;
        fd_ = file_.fd();
        stream_ = false;
    }
    file_lines_left_ = line_limit;
    file_cut_ = 0;
    pending_ = "# korvel port trace: frame line time_us access port value register\n";
    // A file that takes not even its first line is known at once.
    if (!write_out()) {
        // The message is built before fail(), whose closing calls may change errno.
        error = "cannot write " + path + ": " + std::strerror(errno);
        fail();
        return false;
    }
    track_writer(*this);
    return true;
}

void PortTrace::add(PortAccess a) {
    // The file comes first, because the record below moves `a` away. Text goes out once 64 KiB of
    // it has gathered, not at each access.
    if (fd_ >= 0) {
        file_add(a);
        if (pending_.size() >= write_piece && !write_out()) {
            const std::string problem =
                "KORVEL_TRACE: cannot write " + path_ + ": " + std::strerror(errno);
            fail();
            stop_run(problem, lost_output_status);
        }
    }
    if (recording_) {
        if (entries_.size() < limit_)
            entries_.push_back(std::move(a));
        else
            ++dropped_;
    }
}

namespace {

bool in_frames(const std::vector<FrameRange>& frames, uint32_t frame) {
    if (frames.empty()) return true;
    for (const FrameRange& r : frames)
        if (frame >= r.first && frame <= r.last) return true;
    return false;
}

bool is_dac_data(const PortAccess& a) {
    return a.kind != PortAccess::Kind::call && a.width == 8 && a.port == 0x3C9;
}

// The register a write reached, as the summary counts it: the name before
// "=", every DAC entry as "dac".
std::string register_of(const std::string& what) {
    if (what.rfind("dac[", 0) == 0) return "dac";
    return what.substr(0, what.find('='));
}

// The value after "=" of a write, or -1.
int written_value(const std::string& what) {
    size_t at = what.find('=');
    if (at == std::string::npos) return -1;
    return int(std::strtol(what.c_str() + at + 1, nullptr, 16));
}

} // namespace

// An empty filter passes everything. An item is either a port as four upper-case hex digits,
// "03C9", or the start of a register's name, so "crtc." takes that whole file; calls pass only on
// the item "call".
bool PortTrace::passes(const PortAccess& a) const {
    if (options_.filter.empty()) return true;
    char port[8];
    std::snprintf(port, sizeof port, "%04X", unsigned(a.port));
    for (const std::string& item : options_.filter) {
        if (a.kind == PortAccess::Kind::call) {
            if (item == "call") return true;
            continue;
        }
        if (item == port || a.what.rfind(item, 0) == 0) return true;
    }
    return false;
}

void PortTrace::count(const PortAccess& a) {
    summary_.any = true;
    if (a.kind != PortAccess::Kind::out) return;
    ++summary_.writes;
    ++summary_.by_register[register_of(a.what)];
    // A later write in the frame replaces an earlier one, so the summary gives the last start
    // address bytes.
    if (a.what.rfind("crtc.start_address_high=", 0) == 0)
        summary_.start_high = written_value(a.what);
    if (a.what.rfind("crtc.start_address_low=", 0) == 0) summary_.start_low = written_value(a.what);
    if (a.what.rfind("dac[", 0) == 0) {
        int entry = std::atoi(a.what.c_str() + 4);
        if (summary_.dac_first < 0 || entry < summary_.dac_first) summary_.dac_first = entry;
        if (entry > summary_.dac_last) summary_.dac_last = entry;
    }
}

void PortTrace::put_line(const std::string& line, const PortAccess& a) {
    // Summary lines use up the limit as well. With a limit of 2, the third line leaves only the
    // cut note and the fourth just raises file_cut_.
    if (file_lines_left_ > 0) {
        --file_lines_left_;
        pending_ += line;
        pending_ += '\n';
    } else if (file_cut_++ == 0) {
        pending_ +=
            format("# cut here at frame %u line %u: the trace's line limit\n", a.frame, a.line);
    }
}

// Has to run before any later line is put, or the open run would appear after it. A run of one
// byte prints like any other access; a longer one shows its first access, the text of its last and
// the count.
void PortTrace::end_run() {
    if (!run_first_) return;
    std::string line = trace_line(*run_first_);
    if (run_count_ > 1) line += format(" .. %s (%zu bytes)", run_last_.c_str(), run_count_);
    put_line(line, *run_first_);
    run_first_.reset();
    run_count_ = 0;
}

void PortTrace::end_frame() {
    end_run();
    if (!summary_.any) return;
    std::string line = format("# frame %u: %u writes", summary_.frame, summary_.writes);
    const char* between = ": ";
    for (const auto& [name, n] : summary_.by_register) {
        line += format("%s%s %u", between, name.c_str(), n);
        between = ", ";
    }
    // A byte not written this frame is not known here: "xx".
    auto byte = [](int b) { return b < 0 ? std::string("xx") : format("%02X", unsigned(b)); };
    if (summary_.start_high >= 0 || summary_.start_low >= 0)
        line += "; start address " + byte(summary_.start_high) + byte(summary_.start_low);
    if (summary_.dac_first >= 0)
        line += format("; dac[%02X..%02X] written", unsigned(summary_.dac_first),
                       unsigned(summary_.dac_last));
    PortAccess at;
    at.frame = summary_.frame;
    put_line(line, at);
}

void PortTrace::file_add(const PortAccess& a) {
    // This comes before the range check, so that leaving a chosen range still closes its last
    // frame with a summary.
    if (a.frame != summary_.frame) {
        end_frame();
        summary_ = {};
        summary_.frame = a.frame;
    }
    if (!in_frames(options_.frames, a.frame)) return;
    // Counted before the filter, so the summary covers accesses whose own lines are hidden.
    count(a);
    if (!passes(a)) return;
    // An access the filter hides has already returned and does not break a run; one that passes
    // and is not DAC data in the same direction does.
    if (run_first_ && is_dac_data(a) && a.kind == run_first_->kind) {
        ++run_count_;
        run_last_ = a.what;
        return;
    }
    end_run();
    if (is_dac_data(a)) {
        run_first_ = a;
        run_count_ = 1;
        run_last_ = a.what;
        return;
    }
    put_line(trace_line(a), a);
}

bool PortTrace::write_out() {
    size_t done = 0;
    while (done < pending_.size()) {
        // The call may take only part of the text, so the loop goes on from there, and an
        // interrupted one is repeated. A result of 0 sets no errno, so a reason is supplied for
        // the message. On failure pending_ still holds what was already sent, so callers drop it
        // rather than try again.
        ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    pending_.clear();
    return true;
}

void PortTrace::fail() {
    // The temporary goes with its descriptor: no trace rather than a cut one.
    close_file();
    pending_.clear();
    forget_writer(*this);
}

void PortTrace::close_file() {
    // Only a stream's descriptor is closed here; a regular file's belongs to file_, and fd_ is
    // just a copy of it.
    if (stream_ && fd_ >= 0) ::close(fd_);
    // A temporary not placed goes with its descriptor.
    file_.discard();
    fd_ = -1;
}

void PortTrace::flush() {
    // A file is seen only once it is whole; a stream is read as it goes.
    if (fd_ < 0 || !stream_ || pending_.empty()) return;
    // An open DAC run is not in pending_ yet and waits for whatever ends it.
    if (!write_out()) {
        const std::string problem =
            "KORVEL_TRACE: cannot write " + path_ + ": " + std::strerror(errno);
        fail();
        stop_run(problem, lost_output_status);
    }
}

std::string PortTrace::finish() {
    if (fd_ < 0) return {};
    // The order matters: the open run and the summary go into pending_, pending_ is written, and
    // only a fully written file is placed, before close_file() discards the temporary. An empty
    // result means success or that no trace was open.
    end_frame();
    summary_ = {};
    std::string problem;
    if (!write_out()) problem = "cannot write " + path_ + ": " + std::strerror(errno);
    if (problem.empty() && !stream_) problem = file_.place();
    close_file();
    pending_.clear();
    forget_writer(*this);
    return problem;
}

void PortTrace::finish_at_exit() {
    if (std::string problem = finish(); !problem.empty())
        report_lost_output("KORVEL_TRACE: " + problem);
}

} // namespace pc
