// The frame of a retrace start, handed to the front end: composed from the
// visible rows of the planes through the DAC (devices/vga/scanout), or, when
// nothing was written to the VGA since the frame last composed and the start
// address is the same, that frame again (present_same): a window leaves it
// standing, a capture writes it once more.
#pragma once
#include <cstdint>

#include "pc/devices/vga/frame.h"

namespace pc {

class FrontEnd;
class Vga;

class Presenter {
  public:
    // Frame `number`, shown from start address `start`.
    void present(FrontEnd& front_end, Vga& vga, uint32_t number, uint32_t start);

  private:
    // The frame last composed, kept while the VGA is not written.
    Frame frame_;
    bool composed_ = false;
};

} // namespace pc
