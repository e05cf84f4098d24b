// Whether the host has a GPU to draw the window with, found out in a process
// of its own beside the program (see renderer_probe.cpp for why).
#pragma once
#include <chrono>

namespace pc {

// A probe that has not answered by then is taken for a no.
inline constexpr std::chrono::seconds probe_patience{5};

// The probe, waiting for its go: the descriptor its answer comes on ('1'
// for a GPU, anything else or nothing for none), -1 when it could not be
// made; `go`, where one byte lets it start (closing `go` unsent ends it).
// To be called before SDL is set up in this process.
int start_renderer_probe(int& go);

} // namespace pc
