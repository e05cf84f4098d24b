// Each device's ports reach it through the machine's bus: a register written
// at its port reads back there, and a port no device owns floats high.
#include <gtest/gtest.h>

#include "pc/devices/keyboard_controller.h"
#include "pc/devices/pic.h"
#include "pc/machine/machine.h"
#include "platform/vga.h"

namespace {

struct RouteCase {
    const char* device;
    uint16_t port;
    uint8_t value;
};

TEST(PortRouting, EveryDeviceAnswersItsOwnPorts) {
    const RouteCase cases[] = {
        {"interrupt controller mask", pc::Pic::mask_port, 0x5A},
        {"keyboard controller port B", pc::KeyboardController::port_b_port, 0x03},
        {"VGA sequencer index", pc::vga::port::seq_index, 0x03},
        {"VGA CRTC index, the last of the VGA's ports but one", pc::vga::port::crtc_index, 0x13},
        {"VGA DAC write index", pc::vga::port::dac_write_index, 0x21},
    };
    for (const RouteCase& c : cases) {
        pc::Machine::get().out8(c.port, c.value);
        EXPECT_EQ(pc::Machine::get().in8(c.port), c.value) << c.device;
    }
    EXPECT_EQ(pc::Machine::get().pic().mask(), 0x5A);
    EXPECT_EQ(pc::Machine::get().keyboard_controller().port_b(), 0x03);
    pc::Machine::get().pic().out8(pc::Pic::mask_port, 0xB8); // as DOS leaves it
}

TEST(PortRouting, APortNoDeviceOwnsReadsAllOnes) {
    // Just past the interrupt controller, between the keyboard controller's
    // ports, just before and past the VGA's.
    for (uint16_t port : {0x22, 0x62, 0x3BF, 0x3E0})
        EXPECT_EQ(pc::Machine::get().in8(uint16_t(port)), 0xFF) << std::hex << port;
}

} // namespace
