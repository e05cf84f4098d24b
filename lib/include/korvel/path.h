/// \file
/// Where data files come from: the coprocessor question and file names beside
/// the program.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma GCC visibility push(default)
namespace korvel {

/// 1 when the BIOS equipment list (interrupt 0x11, bit 1) reports a maths
/// coprocessor, else 0.
///
/// init_trig asks it to choose between computing the tables and reading
/// trig.dat; a program may ask it first to tell the user which it will be.
int32_t has_coprocessor();

/// Writes the directory part of `path` (through its last '/') followed by
/// `name` into `out`, which holds `out_size` bytes, and ends it with a zero byte.
///
/// When `path` is the program's own argv[0], the directory is that of the
/// executable itself, however the program was started (through PATH, by a
/// relative path, through a link, or with an argv[0] naming somewhere else),
/// as on DOS, which gave the full path (not in the browser build, where the
/// files lie beside the page). Any other path without '/' gives `name`
/// alone, found in the current directory. A result that would not fit stops
/// the program with "File name too long."; a null `path` or `name`, or a null
/// `out` with room, with "No file name given.".
void path_join(const char* path, const char* name, char* out, size_t out_size);

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
