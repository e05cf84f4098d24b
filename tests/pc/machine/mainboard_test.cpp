// The board routes a port to whatever device was plugged in there, through
// the one device interface: a device of the test's own, plugged in at ports
// nothing else uses, or over part of another device's range, gets exactly
// its ports' accesses, and nothing else needs to know of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "pc/devices/port_device.h"
#include "pc/machine/mainboard.h"
#include "platform/vga.h"

namespace {

// Answers each read with the low byte of its port plus 1 and keeps its writes.
class Recorder final : public pc::PortDevice {
  public:
    uint8_t in8(uint16_t port) override { return uint8_t(port + 1); }
    void out8(uint16_t port, uint8_t v) override { writes.emplace_back(port, v); }
    std::vector<std::pair<uint16_t, uint8_t>> writes;
};

using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

TEST(Mainboard, ADevicePluggedInGetsItsPortsAndNoOthers) {
    pc::Mainboard board;
    Recorder device;
    board.plug(device, 0x300, 4);
    for (uint16_t port : {0x300, 0x303}) {
        board.write_port(port, 0x5A);
        EXPECT_EQ(board.read_port(port), uint8_t(port + 1)) << std::hex << port;
    }
    for (uint16_t port : {0x2FF, 0x304}) {
        board.write_port(port, 0x77);
        EXPECT_EQ(board.read_port(port), 0xFF) << "nothing at " << std::hex << port;
    }
    EXPECT_EQ(device.writes, (Writes{{0x300, 0x5A}, {0x303, 0x5A}}));
}

// Plugged over one of the VGA's ports, a device answers the reads there; the
// VGA keeps its other ports, and a write to one of its ports stays its own
// (the drawing routines' writes go to the VGA first).
TEST(Mainboard, ADevicePluggedOverAVgaPortAnswersItsReads) {
    pc::Mainboard board;
    Recorder device;
    const uint16_t status = pc::vga::port::input_status_1;
    board.plug(device, status, 1);
    EXPECT_EQ(board.read_port(status), uint8_t(status + 1));
    board.write_port(pc::vga::port::seq_index, pc::vga::seq::map_mask);
    board.write_port(pc::vga::port::seq_data, 0x0A);
    EXPECT_EQ(board.vga().sequencer(pc::vga::seq::map_mask), 0x0A);
    EXPECT_EQ(board.read_port(pc::vga::port::seq_data), 0x0A);
    EXPECT_TRUE(device.writes.empty());
}

// Only the ten bits the PC decodes reach a device: a port above them floats
// high even where its low bits name a plugged-in port.
TEST(Mainboard, APortAboveTheDecodedRangeReadsAllOnes) {
    pc::Mainboard board;
    Recorder device;
    board.plug(device, 0x300, 4);
    EXPECT_EQ(board.read_port(0x700), 0xFF);
    board.write_port(0x700, 0x12);
    EXPECT_TRUE(device.writes.empty());
}

} // namespace
