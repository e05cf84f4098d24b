// The inspector's view of the machine: one snapshot of the VGA (its memory,
// its DAC, its register files with their meaning decoded, the timing they
// make, the beam, the pages) and of the port writes of the last frame, and
// that snapshot as JSON. The window's KORVEL_INSPECT files and the page's
// inspector panel both read this one snapshot through this one serialiser,
// so each can be checked against the other.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/core/clock.h"
#include "pc/devices/vga/crtc_decode.h"
#include "pc/devices/vga/crtc_timing.h"
#include "pc/devices/vga/scanout.h"
#include "pc/devices/vga/vga.h"
#include "pc/diagnostics/port_write_log.h"

namespace pc {

class Machine;

struct VgaSnapshot {
    // When.
    uint32_t frame = 0;      // Machine::frame_number
    Picoseconds time = 0;    // machine time
    uint32_t beam_line = 0;  // the line the beam is on
    bool in_retrace = false; // the vertical retrace bit
    uint8_t video_mode = 0;  // the mode the BIOS last set

    // The register files as they hold their values now.
    uint8_t misc_output = 0;
    std::array<uint8_t, vga::seq::count> sequencer{};
    std::array<uint8_t, vga::gc::count> graphics{};
    std::array<uint8_t, vga::crtc::count> crtc{};
    std::array<uint8_t, vga::attr::count> attribute{};

    // Their meaning: the one decode of the CRTC, the picture and the timing
    // it makes.
    CrtcFields fields;
    ScanoutGeometry geometry;
    CrtcTiming timing;

    // Pages: areas of one picture's size laid from address 0, as a program
    // that flips between pages lays them out. In one of the tweaked modes
    // (platform/vga_modes.h) they are that mode's pages, as many as it lays
    // out (four of 4480 bytes in mode 8, whose 70 rows the CRTC shows 60 of;
    // three in mode 1); otherwise larger than the picture when the start
    // addresses shown are all multiples of a larger size. The displayed page
    // is the one the latched start address points at; the drawn page can
    // only be inferred: the page shown before the latest flip, the other one
    // of a program flipping between two.
    uint32_t latched_start = 0; // start address latched at the latest retrace start
    uint32_t page_bytes = 0;    // plane bytes of one picture (0: no picture)
    uint32_t page_count = 0;
    std::optional<uint32_t> displayed_page, drawn_page;

    std::array<uint8_t, vga::dac::entries * 3> dac{}; // 6-bit red, green, blue
    std::vector<uint8_t> planes;                      // the four planes, one after the other
    // How a plane is laid out as a picture: rows of the picture's plane
    // bytes per row (80 when no picture says), the last row padded with 0.
    uint32_t plane_row_bytes = 0;
    uint32_t plane_rows() const {
        return (Vga::plane_size + plane_row_bytes - 1) / plane_row_bytes;
    }

    // The writes of the frame that ended at the latest retrace start, when
    // they were watched.
    std::optional<PortWriteLog::FrameRecord> writes;

    double line_rate_hz() const;
    const uint8_t* plane(int p) const { return planes.data() + size_t(p & 3) * Vga::plane_size; }
};

// The inspection of a machine while it is attached: it watches the port
// writes and the pages shown, and takes snapshots.
class VgaWatch final : public PortObserver {
  public:
    explicit VgaWatch(Machine& machine);
    ~VgaWatch() override;
    VgaWatch(const VgaWatch&) = delete;
    VgaWatch& operator=(const VgaWatch&) = delete;

    void port_written(const PortWrite& write) override { writes_.port_written(write); }
    void frame_started(uint32_t number) override;

    VgaSnapshot snapshot() const;

  private:
    Machine& machine_;
    PortWriteLog writes_;
    // The start addresses latched lately: the latest and the one before the
    // latest change.
    std::optional<uint32_t> shown_start_, previous_start_;
    // The greatest common divisor of the start addresses shown since the
    // picture last changed its shape (rows, pitch): the size of the pages a
    // program flips between, which may hold more rows than the CRTC shows.
    uint32_t starts_divisor_ = 0;
    uint64_t starts_shape_ = 0;
};

// The snapshot as one JSON object (planes excepted: they are binary),
// fields as README describes them.
std::string snapshot_json(const VgaSnapshot& s);

} // namespace pc
