// The benchmark process's own machine: headless, in virtual time, with the
// Mode-X mode the drawing benchmarks run in.
#pragma once

namespace bench {

// Settles the settings of the in-process machine; call before anything
// touches it.
void configure_machine();

// Sets mode 1 (320 x 240, two pages) once and selects page 1 for drawing.
void use_mode1();

// Back to text mode, as every program on the machine must leave it.
void restore_text_mode();

} // namespace bench
