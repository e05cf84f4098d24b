// How long the trigonometric tables really are, for the rotations that wrap
// their angles into them.
#pragma once
#include <cstdint>

namespace korvel {

// The entries sin_table and cos_table hold. For the tables the library
// built, the steps they were built with: a program that called
// load_trig_file itself left trig_steps at what init_trig was given, which
// may be more. For tables a program put in place itself, trig_steps, the
// only length the library can know.
int32_t trig_table_steps();

} // namespace korvel
