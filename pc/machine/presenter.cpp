#include "pc/machine/presenter.h"

#include "pc/devices/vga/scanout.h"
#include "pc/devices/vga/vga.h"
#include "pc/machine/front_end.h"

namespace pc {

void Presenter::present(FrontEnd& front_end, Vga& vga, uint32_t number, uint32_t start) {
    frame_.number = number;
    // Every write path of video memory and every register write but the
    // Map Mask's notes that the picture may have changed.
    if (composed_ && !vga.picture_written() && frame_.start_address == start) {
        front_end.present_same(frame_);
        return;
    }
    compose_frame(vga, start, frame_);
    vga.picture_composed();
    composed_ = true;
    front_end.present(frame_);
}

} // namespace pc
