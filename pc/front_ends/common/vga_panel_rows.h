// What the window's inspector panel shows of a snapshot, as text rows by
// section: the moment, the timing, the pages, every register with its bit
// fields decoded (marked when it changed since the snapshot shown before),
// and the port writes of the last frame with the scan line of each. The
// panel draws these rows as they are (and the planes and the DAC as
// pictures), so what it shows is this function of the snapshot
// KORVEL_INSPECT writes, free of SDL and testable without a window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/diagnostics/vga_watch.h"
#include "pc/machine/front_end.h"

namespace pc {

struct InspectorRow {
    std::string name, value;
    bool changed = false; // since the snapshot shown before, or the write a break stopped at
};

struct InspectorSection {
    std::string title;
    std::vector<InspectorRow> rows;
};

// `before` is the snapshot shown before (null: nothing is marked); `hit` the
// break the program is held at, if any.
std::vector<InspectorSection> vga_panel_rows(const VgaSnapshot& now, const VgaSnapshot* before,
                                             const BreakHit* hit);

// The scan line the beam was on at `time`, from the snapshot's own beam and
// timing (the frame's writes happened under the same timing).
uint32_t scan_line_at(const VgaSnapshot& s, Picoseconds time);

} // namespace pc
