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
// The probe closes `not_its_own` first, a descriptor of this process's.
// To be called before SDL is set up in this process.
int start_renderer_probe(int& go, int not_its_own = -1);

// What the X server SDL is to use offers, asked on a connection of its own
// before SDL makes one, no driver loaded: a server without direct rendering
// (neither DRI3 nor DRI2, as a virtual X server or one without a GPU driver
// has it) can only give OpenGL in software, and no probe need load one to
// find that out. The connection stays open until this goes, once SDL holds
// its own: a server that resets when its last client leaves would reset
// between the two.
class DisplayOffer {
  public:
    DisplayOffer();
    ~DisplayOffer();
    DisplayOffer(const DisplayOffer&) = delete;
    DisplayOffer& operator=(const DisplayOffer&) = delete;

    // Whether no GPU can draw on this display. False where that cannot be
    // told without a driver (no X server asked, or one with direct
    // rendering): the probe is to find out.
    bool rules_out_gpu() const { return no_gpu_; }
    // The connection's descriptor, -1 when there is none.
    int descriptor() const { return descriptor_; }

  private:
    void* display_ = nullptr; // Display*
    int descriptor_ = -1;
    bool no_gpu_ = false;
};

// For the tests, whose X servers are all virtual: the probe is made
// whatever the display offers.
inline bool probe_whatever_the_display_offers = false;

} // namespace pc
