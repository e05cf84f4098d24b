#include "pc/diagnostics/port_trace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/core/journal.h"
#include "pc/core/stop.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/devices/pic.h"
#include "pc/devices/vga/register_names.h"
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

// An 8-bit access to one port.
std::string describe_byte(PortAccess::Kind kind, uint16_t port, uint8_t v,
                          const Vga::Selection& at) {
    const bool in = kind == PortAccess::Kind::in;
    switch (port) {
    case vport::seq_index:
        return in ? reached(kind, "seq.index", v) : "seq.index=" + vga::sequencer_name(v);
    case vport::seq_data: return reached(kind, "seq." + vga::sequencer_name(at.seq), v);
    case vport::gc_index:
        return in ? reached(kind, "gc.index", v) : "gc.index=" + vga::graphics_name(v);
    case vport::gc_data: return reached(kind, "gc." + vga::graphics_name(at.gc), v);
    case vport::crtc_index:
        return in ? reached(kind, "crtc.index", v) : "crtc.index=" + vga::crtc_name(v);
    case vport::crtc_data: return reached(kind, "crtc." + vga::crtc_name(at.crtc), v);
    case vport::attribute:
        if (in) return reached(kind, "attr.index", v);
        if (!at.attr_expects_data)
            return "attr.index=" + vga::attribute_name(uint8_t(v & vga::attr::index_bits));
        return reached(kind,
                       "attr." + vga::attribute_name(uint8_t(at.attr & vga::attr::index_bits)), v);
    case vport::attribute_read:
        return reached(kind,
                       "attr." + vga::attribute_name(uint8_t(at.attr & vga::attr::index_bits)), v);
    case vport::misc_output: return reached(kind, in ? "input_status_0" : "misc_output", v);
    case vport::misc_output_read: return reached(kind, "misc_output", v);
    case vport::dac_pel_mask: return reached(kind, "dac.pel_mask", v);
    case vport::dac_read_index:
        return in ? reached(kind, "dac.state", v) : format("dac.read_index=%u", unsigned(v));
    case vport::dac_write_index:
        return in ? reached(kind, "dac.write_index", v) : format("dac.write_index=%u", unsigned(v));
    case vport::dac_data: {
        const unsigned entry = in ? at.dac_read_entry : at.dac_write_entry;
        const uint8_t component = in ? at.dac_read_component : at.dac_write_component;
        return reached(kind, format("dac[%u].%s", entry, vga::dac_component_name(component)), v);
    }
    case vport::input_status_1: return reached(kind, "input_status_1", v);
    case Pic::command_port: return reached(kind, in ? "pic.in_service" : "pic.command", v);
    case Pic::mask_port: return reached(kind, "pic.mask", v);
    case KeyboardController::data_port: return reached(kind, "keyboard.data", v);
    case KeyboardController::port_b_port: return reached(kind, "keyboard.port_b", v);
    case KeyboardController::status_port:
        return reached(kind, in ? "keyboard.status" : "keyboard.command", v);
    default: return reached(kind, format("port_%04X", unsigned(port)), v);
    }
}

} // namespace

std::string describe_access(PortAccess::Kind kind, uint8_t width, uint16_t port, uint16_t value,
                            const Vga::Selection& before) {
    if (width == 8) return describe_byte(kind, port, uint8_t(value), before);
    // A 16-bit output: the index to `port`, the value to the data port after
    // it, one access. The data byte reaches the register the index selects.
    const uint8_t index = uint8_t(value), data = uint8_t(value >> 8);
    Vga::Selection after = before;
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

std::string trace_line(const PortAccess& a) {
    const double microseconds = double(a.time) / 1e6;
    if (a.kind == PortAccess::Kind::call)
        return format("%u %u %.3f call %s", a.frame, a.line, microseconds, a.what.c_str());
    const char* access = a.kind == PortAccess::Kind::in ? "in" : "out";
    return format(a.width == 16 ? "%u %u %.3f %s%u %04X %04X %s" : "%u %u %.3f %s%u %04X %02X %s",
                  a.frame, a.line, microseconds, access, unsigned(a.width), unsigned(a.port),
                  unsigned(a.value), a.what.c_str());
}

namespace {
// Whole lines are written in pieces of about this much.
constexpr size_t write_piece = 1 << 16;
} // namespace

PortTrace::~PortTrace() {
    finish();
}

void PortTrace::record(size_t limit) {
    recording_ = true;
    limit_ = limit;
    clear();
}

bool PortTrace::write_to(const std::string& path, std::string& error, size_t line_limit) {
    finish();
    path_ = path;
    struct stat st {};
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
        error = "cannot write " + path + ": " + std::strerror(errno);
        fail();
        return false;
    }
    track_writer(*this);
    return true;
}

void PortTrace::add(PortAccess a) {
    if (fd_ >= 0) {
        if (file_lines_left_ > 0) {
            --file_lines_left_;
            pending_ += trace_line(a);
            pending_ += '\n';
        } else if (file_cut_++ == 0) {
            pending_ +=
                format("# cut here at frame %u line %u: the trace's line limit\n", a.frame, a.line);
        }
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

bool PortTrace::write_out() {
    size_t done = 0;
    while (done < pending_.size()) {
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
    if (stream_ && fd_ >= 0) ::close(fd_);
    // A temporary not placed goes with its descriptor.
    file_.discard();
    fd_ = -1;
}

void PortTrace::flush() {
    // A file is seen only once it is whole; a stream is read as it goes.
    if (fd_ < 0 || !stream_ || pending_.empty()) return;
    if (!write_out()) {
        const std::string problem =
            "KORVEL_TRACE: cannot write " + path_ + ": " + std::strerror(errno);
        fail();
        stop_run(problem, lost_output_status);
    }
}

std::string PortTrace::finish() {
    if (fd_ < 0) return {};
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
