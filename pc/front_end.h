// What the machine shows: a display front end receives the frame composed at
// every vertical retrace and hands host input back to the machine.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace pc {

class Machine;

// One displayed picture: the visible area of video memory through the DAC.
struct Frame {
    uint32_t number = 0;        // from 1, by retrace starts since the first graphics mode
    uint32_t start_address = 0; // CRTC start address latched at this retrace
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;       // width x height colour indexes, rows top to bottom
    std::array<uint8_t, 768> palette{}; // the DAC at this retrace, 6-bit values
};

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // A graphics mode was set / text mode was set (a window opens / closes).
    virtual void graphics_mode_started(Machine&) {}
    virtual void text_mode_set(Machine&) {}
    // Whether the frame of retrace `number` needs composing at all.
    virtual bool wants_frame(uint32_t /*number*/) const { return false; }
    virtual void present(Machine&, const Frame&) {}
    // Takes host events (keys, mouse, window close); called as the program
    // touches the machine.
    virtual void poll(Machine&) {}
    // The program waits in real time until the host reaches `until` (the
    // next retrace edge). A front end with host events to take while it
    // waits does so here; it returns no earlier than `until`.
    virtual void wait_until(Machine&, std::chrono::steady_clock::time_point until) {
        std::this_thread::sleep_until(until);
    }
};

} // namespace pc
