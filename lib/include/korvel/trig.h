/// \file
/// Sine and cosine tables for a full turn divided into trig_steps equal steps,
/// in 16.16 fixed point (65536 = 1.0).
///
/// An angle everywhere in the library is a number of steps into these tables;
/// the rotations of points.h accept any angle and wrap it into them (the angle
/// rules there), while a program that reads the tables itself keeps its index
/// in 0 .. trig_steps - 1. They are
/// computed with the maths coprocessor, or, on a machine without one, read
/// from "trig.dat" beside the program (see the main page).
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace korvel {

/// sin(2 pi i / trig_steps) in 16.16 at entry i; null before init_trig and
/// after the exit sequence.
extern int32_t* sin_table;
/// cos(2 pi i / trig_steps) in 16.16 at entry i; null as sin_table is.
extern int32_t* cos_table;
/// The step count of the latest init_trig: the number of entries in each table.
///
/// The rotations wrap angles by it, so a program leaves it as init_trig set
/// it; one that puts tables of its own in place sets it to their length (while
/// it is below 1, angles index such tables as they are given).
extern int32_t trig_steps;

/// Builds both tables with `steps` entries each (two new tracked blocks, sine
/// first) and sets trig_steps.
///
/// With a coprocessor (has_coprocessor) the entries are computed, truncated
/// towards zero; without one they are read from trig.dat. `program_path` is the
/// program's own path as it was started (argv[0]); only the file build uses it,
/// but a program should always pass it, since it cannot know which build the
/// machine will choose. A step count below 1 gives null tables, which the
/// rotations refuse. Every failure ends the program with a fatal error:
/// "Memory exhausted.", and in the file build "Program path not given for
/// trig.dat.", "File name too long.", "Unable to open file: PATH", "Unable to
/// read file.", "Invalid record count in trig.dat." or "File I/O error.".
void init_trig(int32_t steps, const char* program_path);

/// The file build alone: "trig.dat" in the directory of `program_path`,
/// resampled to `steps` entries.
///
/// Each entry is the record nearest its angle (halves going up), its 30
/// fraction bits shifted down to 16. The file must hold 1 to 32767 records.
/// With fewer than half as many records as steps, the last entries round up
/// to record N, a full turn: it is read when the file holds it, and a file
/// that ends before it gives record 0 there, the same angle.
/// Fails as init_trig does; unlike it, leaves trig_steps alone.
void load_trig_file(int32_t steps, const char* program_path);

/// 16.16 × 16.16 -> 16.16 with halves going up.
///
/// The full 64-bit product is formed, so nothing is lost before the shift; the
/// low 32 bits are the result.
inline int32_t fixed_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>((int64_t(a) * b + 0x8000) >> 16);
}

/// A 16.16 value to the nearest integer, halves going up, in 32-bit arithmetic.
///
/// A value within half a unit of the top wraps around, as the addition would
/// on the hardware.
inline int32_t round16(int32_t v) {
    return static_cast<int32_t>(uint32_t(v) + 0x8000u) >> 16;
}

} // namespace korvel
#pragma GCC visibility pop

#include <korvel/global_names.h>
