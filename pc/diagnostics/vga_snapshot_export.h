// The page's inspector panel (web/vga_panel.js) asks the machine for
// snapshots through the functions this file exports to the page.
#pragma once

namespace pc {

// Tells the page that this module can be inspected (window's
// "korvel-inspectable" event, with the module), once, as the machine is
// built.
void offer_inspection();

} // namespace pc
