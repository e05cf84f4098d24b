/// \file
/// PCX pictures and palettes, the DAC palette and the retrace wait.
///
/// Only one-plane, 8-bit, run-length coded pictures with the 256-colour
/// palette at the end are loaded: load_pcx gives null, and read_pcx_palette
/// stops with "File is not valid PCX file.", for a file whose header says
/// another number of bits per pixel or planes, whose bytes per line are not
/// the window width rounded up to even (the rows the decoder cuts), or that
/// has no 0x0C marker 769 bytes before its end (no palette, or a file cut
/// short); load_pcx also refuses a file whose pixel data runs into the marker.
/// The version byte is not looked at, and an odd window width keeps the row's
/// pad byte as an extra column. A file that cannot be opened is a fatal
/// error, never a null result: the program stops with "Unable to open file: "
/// and the name in full. The PCX routines call one another through the
/// graphics table, so that a driver can replace any of them; called before a
/// mode, load_pcx and read_pcx_palette therefore stop with the graphics fatal
/// error.
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korvel {

struct Bitmap;

/// 1 when the file is a PCX picture (manufacturer 0x0A, encoding 1), with its
/// plane count stored in *planes; 0 otherwise, *planes untouched.
///
/// The question is whether the file is PCX at all, of any kind, so that a
/// program can tell a picture of three planes from a damaged file; whether it
/// is one that load_pcx reads is load_pcx's answer.
///
/// A missing file stops with "Unable to open file: NAME", a file too short for
/// the bytes asked about with "Unable to read file.". A null `planes` gets
/// the answer alone; a null `name`, here as in load_pcx and read_pcx_palette,
/// stops with "No file name given.".
int32_t pcx_info(const char* name, uint8_t* planes);
/// A new bitmap of the picture; null when the file is not a picture of the
/// kind above (nothing is left allocated then).
///
/// The width is the header's window width rounded up to even, as the rows are
/// stored. The bitmap is a tracked block (free it with free_bitmap, or let the
/// exit sequence). Stops with "Unable to open file: NAME" for a missing file,
/// "Unable to read file." when the file ends inside its 128-byte header, and
/// "Memory exhausted." when the picture does not fit in the heap.
Bitmap* load_pcx(const char* name);
/// The file's 256-colour palette (its last 768 bytes), scaled to the DAC's
/// 0..63, into `palette` (768 bytes).
///
/// Stops with "File is not valid PCX file." when pcx_info says 0 or the file
/// is not a picture of the kind above, "Unable to open file: NAME" for a
/// missing file, and "No palette given." for a null `palette`, before the
/// file is opened. The pixel data are not decoded.
void read_pcx_palette(const char* name, uint8_t* palette);
/// Loads 768 bytes (red, green, blue of each colour, 0..63) into the DAC at the
/// start of a vertical retrace, and into current_palette.
///
/// Waiting for the retrace (through gfx.wait_retrace) keeps the change from
/// showing halfway down a frame; so before a mode this stops with the graphics
/// fatal error. A null palette stops the program with "No palette given.".
void set_palette(const uint8_t* palette);
/// Returns at the start of the next vertical retrace.
///
/// A retrace already under way is let pass first, so a loop that calls it
/// once per frame runs once per frame. Every waiting loop should wait here (or
/// in show_page): the machine delivers keys and mouse events, and the window
/// answers, only while the program touches it.
void wait_retrace();

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
