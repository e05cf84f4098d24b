// KORVEL_INSPECT: for each frame KORVEL_CAPTURE_FRAMES selects, the
// inspector's snapshot at that frame's retrace start written beside the
// captures, as frame_000123.json and the four planes as
// frame_000123_plane0.png .. _plane3.png (8-bit indexed through the frame's
// DAC, rows of the picture's plane bytes per row). The page's inspector shows
// the same snapshot, so the two can be compared file for file.
#pragma once
#include <memory>
#include <string>

#include "pc/core/settings.h"
#include "pc/diagnostics/vga_watch.h"

namespace pc {

class FrontEnd;

// Writes one snapshot's files into `dir` as NAME_000123.json and
// NAME_000123_plane0.png .. _plane3.png (NAME "frame", or "break" for the
// moment of a KORVEL_BREAK), each whole (WholeFile), the planes given their
// names first and the JSON last: a set whose JSON is there is whole, and a
// set that cannot be written leaves none of its files. Empty on success,
// else what went wrong.
std::string write_snapshot_files(const std::string& dir, const VgaSnapshot& snapshot,
                                 const char* name = "frame");

// The name of a snapshot set's JSON file in its directory ("frame_000123.json").
std::string snapshot_json_name(uint32_t frame, const char* name = "frame");

// Wraps a front end so that the chosen frames are inspected into the
// KORVEL_INSPECT directory (the settings made sure at start that it takes
// files). A set that cannot be written later stops the run with one line and
// lost_output_status. Without it the front end is returned as it is.
std::unique_ptr<FrontEnd> with_inspection(std::unique_ptr<FrontEnd> shown, const Settings& s);

} // namespace pc
