// Sine and cosine tables for a full turn divided into trig_steps equal steps,
// in 16.16 fixed point (65536 = 1.0). An angle everywhere in the library is an
// index into these tables. They are computed with the maths coprocessor, or,
// on a machine without one, read from "trig.dat" beside the program.
#pragma once
#include <cstdint>

extern int32_t* sin_table;
extern int32_t* cos_table;
// The step count of the latest init_trig: the number of entries in each table.
extern int32_t trig_steps;

// Builds both tables with `steps` entries each (two new tracked blocks, sine
// first). `program_path` is the program's own path as it was started; only
// the file build uses it. Every failure ends the program with a fatal error.
void init_trig(int32_t steps, const char* program_path);

// The file build alone: "trig.dat" in the directory of `program_path`,
// resampled to `steps` entries.
void load_trig_file(int32_t steps, const char* program_path);

// 16.16 x 16.16 -> 16.16 with halves going up: the full 64-bit product, so
// nothing is lost before the shift; the low 32 bits are the result.
inline int32_t fixed_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>((int64_t(a) * b + 0x8000) >> 16);
}

// A 16.16 value to the nearest integer, halves going up, in 32-bit arithmetic
// (a value within half a unit of the top wraps around, as the addition would
// on the hardware).
inline int32_t round16(int32_t v) {
    return static_cast<int32_t>(uint32_t(v) + 0x8000u) >> 16;
}
