// The library's state as a program finds it when it starts: every installed
// handler forgotten, no mode, no tracked block, no tables. Private to the
// library and its tests: a test runs one program after another in one
// process, each on a machine of its own, and each must find the library as a
// fresh process would. Nothing is undone on the machine (the machine is
// thrown away with it); the state is only forgotten.
#pragma once

namespace korvel::fresh {

// All of the library's state, each part below.
void reset_library();

// The state each source keeps where no other source sees it, or starts
// with a value only that source spells, reset by the source that keeps it.
void reset_gfx();      // the routine table, which fails until a mode is set
void reset_keyboard(); // whether vector 9 is ours
void reset_memory();   // the live blocks
void reset_mouse();    // the mouse's record and its setting routines
void reset_trig();     // the tables the library built last

} // namespace korvel::fresh
