// Frame capture: displayed frames written as 8-bit indexed PNG files with the
// frame's palette, whatever front end shows them.
#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/core/settings.h"
#include "pc/machine/front_end.h"

namespace pc {

// The PNG file of one frame: `frame.pixels` as palette indexes, the DAC's
// 6-bit palette scaled to 8 bits (v x 255 / 63, rounded) and a pHYs chunk
// with the pixel aspect of the frame shown on a 4:3 screen. Empty on success,
// else what went wrong.
// Text chunks (keyword, text), each a tEXt chunk before the picture: what a
// screenshot says of where it came from. Keywords are 1 to 79 characters.
using PngText = std::vector<std::pair<std::string, std::string>>;
inline constexpr size_t max_png_text_chunks = 8; // the rest are left out

std::string write_frame_png(const std::string& path, const Frame& frame, const PngText& text = {});

// The bytes of an 8-bit indexed PNG of width x height `pixels` (rows top to
// bottom) with the DAC's 6-bit `palette` scaled to 8 bits and, when given, a
// pHYs chunk of that ratio (pixels per unit along x, along y), and the
// text chunks. Empty on success, else what went wrong.
std::string indexed_png_bytes(std::string& bytes, uint32_t width, uint32_t height,
                              const uint8_t* pixels, const std::array<uint8_t, 768>& palette,
                              std::optional<std::pair<uint32_t, uint32_t>> pixels_per_unit,
                              const PngText& text = {});

// That picture as the file `path`, which appears only whole (a WholeFile).
// Empty on success, else what went wrong.
std::string write_indexed_png(const std::string& path, uint32_t width, uint32_t height,
                              const uint8_t* pixels, const std::array<uint8_t, 768>& palette,
                              std::optional<std::pair<uint32_t, uint32_t>> pixels_per_unit,
                              const PngText& text = {});

// The pHYs ratio (pixels per unit along x, along y), in lowest terms, of a
// width x height picture stretched over a 4:3 screen.
std::pair<uint32_t, uint32_t> pixels_per_unit_4_3(uint32_t width, uint32_t height);

// Wraps a front end so that the frames KORVEL_CAPTURE_FRAMES selects are
// written to the KORVEL_CAPTURE directory as frame_000001.png, ... (the
// settings made sure at start that it takes files). A frame that cannot be
// written later stops the run with one line and lost_output_status. Without
// a capture directory the front end is returned as it is.
std::unique_ptr<FrontEnd> with_capture(std::unique_ptr<FrontEnd> shown, const Settings& s);

} // namespace pc
