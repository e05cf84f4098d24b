// The starfield program compiled once more into its tests, with its main
// routine renamed, so that a test can run it in its own process and watch its
// stars and pages at every retrace.
#pragma once
#include <cstdint>

#include <korvel/points.h>

int starfield_main(int argc, char** argv);
void init_stars();

extern Point3 stars[1000];
extern uint8_t star_palette[768];
