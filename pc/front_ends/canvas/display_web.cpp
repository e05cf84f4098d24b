// The browser build's display: the page's canvas, paced by the page's clock.
// Captures are for the Linux build; the page's settings name none.
#include "pc/diagnostics/vga_snapshot_export.h"
#include "pc/front_ends/canvas/canvas.h"
#include "pc/front_ends/display.h"

namespace pc {

Display open_display(const Settings&) {
    Display d;
    d.front_end = std::make_unique<Canvas>();
    d.real_time = true;
    // The page's events can only arrive while the program yields to the
    // browser, in its waits, which is where the canvas takes them.
    d.takes_host_events = false;
    offer_inspection();
    return d;
}

} // namespace pc
