// The interrupt controller, the keyboard controller and the DAC by their
// registers: each row is what a program or the hardware does, step by step,
// with what it must see at each read; the row's name is the rule it pins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/devices/keyboard_controller.h"
#include "pc/devices/pic.h"
#include "tests/support/machine.h"

namespace {

using pc::KeyboardController;
using pc::Pic;

// One step of a row. A read names the value it must give.
struct Step {
    // No runner takes every kind: the interrupt controller knows out, in, raise and takeable, the
    // keyboard controller out, in, feed, load and acknowledged, the DAC out and in. A step of
    // another kind fails the row and ends it.
    enum Kind { out, in, feed, load, raise, takeable, acknowledged } kind;
    uint16_t port = 0;
    // The byte written or expected, or for the other kinds their one argument: the byte fed, the
    // line raised, the set of lines, or the count.
    uint8_t value = 0;
};

Step out(uint16_t port, uint8_t v) {
    return {Step::out, port, v};
}
Step in(uint16_t port, uint8_t expected) {
    return {Step::in, port, expected};
}
// The keyboard sends a byte; the controller loads the next into its data port.
Step feed(uint8_t byte) {
    return {Step::feed, 0, byte};
}
Step load() {
    return {Step::load};
}
// The controller takes IRQ `line` into service; the lines it could take now.
Step raise(uint8_t line) {
    return {Step::raise, 0, line};
}
Step takeable(uint8_t lines) {
    return {Step::takeable, 0, lines};
}

struct Row {
    const char* rule;
    std::vector<Step> steps;
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << r.rule;
}

// The rules are sentences, whose spaces and commas a test name may not have, so rows are named by
// their place; PrintTo puts the rule into the output. A row inserted in the middle renumbers those
// after it.
std::string row_name(const testing::TestParamInfo<Row>& info) {
    return "case_" + std::to_string(info.index);
}

// --- the interrupt controller ------------------------------------------------

constexpr uint16_t pic_command = Pic::command_port, pic_mask = Pic::mask_port;
// The choice lasts: rows make it once at the start, and the read still gives the in-service
// register after later end of interrupt commands.
constexpr uint8_t read_in_service = 0x0B; // OCW3: port 0x20 reads the in-service register
// Level 3 is ended with 0x60 | 3 = 0x63.
constexpr uint8_t specific_eoi = 0x60;    // plus the level
constexpr uint8_t all_lines = 0xFF;

class PicRegisters : public testing::TestWithParam<Row> {};

TEST_P(PicRegisters, FollowTheirRule) {
    // A new controller for each row, so nothing is in service when the steps begin.
    Pic pic;
    pic.out8(pic_mask, 0x00); // every line open unless the row closes some
    // Counts from 1 and goes into the failure message, as the rows carry no other mark of where
    // they went wrong.
    int n = 0;
    for (const Step& s : GetParam().steps) {
        ++n;
        switch (s.kind) {
        case Step::out: pic.out8(s.port, s.value); break;
        case Step::in: EXPECT_EQ(pic.in8(s.port), s.value) << "step " << n; break;
        case Step::raise: pic.raise(s.value); break;
        // Asks can_raise() for each of the eight lines and packs the answers into one byte, so a
        // row states in a single number both what is open and what is held back.
        case Step::takeable: {
            uint8_t lines = 0;
            for (int irq = 0; irq < 8; ++irq)
                if (pic.can_raise(irq)) lines |= uint8_t(1u << irq);
            EXPECT_EQ(lines, s.value) << "step " << n;
            break;
        }
        default: FAIL() << "no such step for the controller";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PicRegisters,
    testing::Values(
        Row{"the mask reads back as written",
            {out(pic_mask, 0x5A), in(pic_mask, 0x5A), takeable(0xA5)}},
        Row{"a masked line is never taken, an open one is", {out(pic_mask, 0x02), takeable(0xFD)}},
        Row{"the command port reads nothing until asked for the in-service register",
            {raise(1), in(pic_command, 0x00), out(pic_command, read_in_service),
             in(pic_command, 0x02)}},
        Row{"a level in service holds back itself and every lower priority",
            {raise(1), takeable(0x01), raise(0), takeable(0x00)}},
        Row{"a lower-numbered line is the higher priority and nests over a higher one",
            {raise(3), takeable(0x07), raise(1), takeable(0x01)}},
        Row{"end of interrupt clears the highest priority level in service",
            {out(pic_command, read_in_service), raise(3), raise(1),
             out(pic_command, pc::Pic::end_of_interrupt), in(pic_command, 0x08), takeable(0x07)}},
        Row{"a second end of interrupt clears the next level",
            {out(pic_command, read_in_service), raise(3), raise(1),
             out(pic_command, pc::Pic::end_of_interrupt),
             out(pic_command, pc::Pic::end_of_interrupt), in(pic_command, 0x00),
             takeable(all_lines)}},
        Row{"a specific end of interrupt clears only its own level",
            {out(pic_command, read_in_service), raise(1), raise(3),
             out(pic_command, uint8_t(specific_eoi | 3)), in(pic_command, 0x02)}},
        Row{"an end of interrupt with nothing in service changes nothing",
            {out(pic_command, read_in_service), out(pic_command, pc::Pic::end_of_interrupt),
             in(pic_command, 0x00), takeable(all_lines)}},
        Row{"initialisation words leave the mask and the in-service register alone",
            {out(pic_mask, 0x10), out(pic_command, read_in_service), raise(2),
             out(pic_command, 0x11), in(pic_mask, 0x10), in(pic_command, 0x04)}}),
    row_name);

// As DOS leaves it: timer, keyboard, the cascade, COM2 and the printer open.
TEST(PicRegisters, StartWithTheMaskDosLeaves) {
    EXPECT_EQ(test::machine().in8(pic_mask), 0xB8);
}

// --- the keyboard controller -------------------------------------------------

constexpr uint16_t data = KeyboardController::data_port;
constexpr uint16_t port_b = KeyboardController::port_b_port;
constexpr uint16_t status = KeyboardController::status_port;
constexpr uint8_t idle = pc::keyboard_controller::status_idle;
// What the status port reads between a load and the next read of the data port; that read takes it
// back to idle.
constexpr uint8_t full =
    pc::keyboard_controller::status_idle | pc::keyboard_controller::status_output_full;
constexpr uint8_t ack = KeyboardController::port_b_acknowledge;

class KeyboardControllerRegisters : public testing::TestWithParam<Row> {};

TEST_P(KeyboardControllerRegisters, FollowTheirRule) {
    KeyboardController kbc;
    // The expected count, not a running one: it stays 0 unless the row has an acknowledged step,
    // so the other rows also prove that they cause none.
    uint32_t acknowledges = 0;
    int n = 0;
    for (const Step& s : GetParam().steps) {
        ++n;
        switch (s.kind) {
        case Step::out: kbc.out8(s.port, s.value); break;
        case Step::in: EXPECT_EQ(kbc.in8(s.port), s.value) << "step " << n; break;
        case Step::feed: kbc.feed(s.value); break;
        // Moves one fed byte into the data port. Feeding alone changes neither the data port nor
        // the status, which is why rows that read a byte load it first.
        case Step::load: kbc.load_next(); break;
        // Sets the expectation and checks nothing yet. The comparison comes after the last step,
        // so the place of this step in a row does not matter.
        case Step::acknowledged: acknowledges = s.value; break;
        default: FAIL() << "no such step for the keyboard controller";
        }
    }
    EXPECT_EQ(kbc.acknowledges(), acknowledges);
}

// The count of acknowledges a row ends with (none unless it says so).
Step acknowledged(uint8_t times) {
    return {Step::acknowledged, 0, times};
}

// An acknowledge is counted as bit 7 of port B falls: ack and then 0x00 count one, while 0x0C and
// then 0x0C | ack only raise the bit and count none. Reading the data port twice gives the same
// byte, since it is load() that brings the next one.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardControllerRegisters,
    testing::Values(Row{"the status is idle before any byte", {in(status, idle)}},
                    Row{"the data port holds its byte until the next is loaded",
                        {feed(0x1E), feed(0x9E), load(), in(data, 0x1E), in(data, 0x1E), load(),
                         in(data, 0x9E), in(data, 0x9E)}},
                    Row{"a byte fed is not in the data port before it is loaded",
                        {feed(0x1E), in(data, 0x00), in(status, idle)}},
                    Row{"the status shows output full from a load until the data port is read",
                        {feed(0x2A), load(), in(status, full), in(status, full), in(data, 0x2A),
                         in(status, idle)}},
                    Row{"port B reads back as written", {out(port_b, 0x4C), in(port_b, 0x4C)}},
                    Row{"bit 7 of port B set and then cleared is one acknowledge",
                        {out(port_b, ack), out(port_b, 0x00), acknowledged(1)}},
                    Row{"bit 7 set and not yet cleared is no acknowledge",
                        {out(port_b, 0x0C), out(port_b, 0x0C | ack), acknowledged(0)}},
                    Row{"clearing a bit 7 that was not set is no acknowledge",
                        {out(port_b, 0x00), out(port_b, 0x00), acknowledged(0)}},
                    Row{"an acknowledge leaves the data port as it was",
                        {feed(0x1E), load(), out(port_b, ack), out(port_b, 0x00), in(data, 0x1E),
                         acknowledged(1)}},
                    Row{"the ports between answer all ones", {in(0x62, 0xFF), in(0x63, 0xFF)}}),
    row_name);

// --- the DAC, through the machine's ports ------------------------------------

namespace vp = pc::vga::port;

class DacRegisters : public testing::TestWithParam<Row> {};

TEST_P(DacRegisters, FollowTheirRule) {
    // The palette belongs to the machine, so rows write the entries they are going to read and do
    // not count on what was there.
    pc::Machine& m = test::machine();
    int n = 0;
    for (const Step& s : GetParam().steps) {
        ++n;
        switch (s.kind) {
        case Step::out: m.out8(s.port, s.value); break;
        case Step::in: EXPECT_EQ(m.in8(s.port), s.value) << "step " << n; break;
        default: FAIL() << "no such step for the DAC";
        }
    }
}

// Entry `entry` written whole, then read back whole.
std::vector<Step> entry_written(uint8_t entry, uint8_t r, uint8_t g, uint8_t b) {
    // The index goes first because it both picks the entry and starts the group of three; red,
    // green and blue must follow in that order.
    return {out(vp::dac_write_index, entry), out(vp::dac_data, r), out(vp::dac_data, g),
            out(vp::dac_data, b)};
}

// Joins step lists, so that a row can be put together from whole writes and reads; the steps run
// from left to right.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sets the read index, which is apart from the write index, and expects the three components in
// the order they were written.
std::vector<Step> entry_reads(uint8_t entry, uint8_t r, uint8_t g, uint8_t b) {
    return {out(vp::dac_read_index, entry), in(vp::dac_data, r), in(vp::dac_data, g),
            in(vp::dac_data, b)};
}

// The latch row leaves 11 and 12 waiting for a third byte. If the new index did not drop them, the
// 21 meant for entry 41 would complete a group begun for entry 40, and both reads after it would
// fail. In the six-bit row 0xFF becomes 0x3F, 0x40 becomes 0 and 0xC1 becomes 1. The last row
// reads the read index's own port, which answers with the DAC's state and not the index.
INSTANTIATE_TEST_SUITE_P(
    Table, DacRegisters,
    testing::Values(
        Row{"the write index moves on after every third byte",
            {out(vp::dac_write_index, 10), out(vp::dac_data, 1), out(vp::dac_data, 2),
             out(vp::dac_data, 3), in(vp::dac_write_index, 11), out(vp::dac_data, 4),
             out(vp::dac_data, 5), out(vp::dac_data, 6), in(vp::dac_write_index, 12)}},
        Row{"the read index moves on after every third byte",
            entry_written(20, 1, 2, 3) + entry_written(21, 4, 5, 6) +
                std::vector<Step>{out(vp::dac_read_index, 20), in(vp::dac_data, 1),
                                  in(vp::dac_data, 2), in(vp::dac_data, 3), in(vp::dac_data, 4),
                                  in(vp::dac_data, 5), in(vp::dac_data, 6)}},
        Row{"an entry takes its bytes only when the third arrives",
            entry_written(30, 7, 8, 9) +
                std::vector<Step>{out(vp::dac_write_index, 30), out(vp::dac_data, 1),
                                  out(vp::dac_data, 2), in(vp::dac_write_index, 30)} +
                entry_reads(30, 7, 8, 9)},
        Row{"a new write index starts the three-byte latch afresh",
            entry_written(40, 0, 0, 0) +
                std::vector<Step>{out(vp::dac_write_index, 40), out(vp::dac_data, 11),
                                  out(vp::dac_data, 12)} +
                entry_written(41, 21, 22, 23) + entry_reads(40, 0, 0, 0) +
                entry_reads(41, 21, 22, 23)},
        Row{"a new read index starts the read afresh",
            entry_written(50, 1, 2, 3) +
                std::vector<Step>{out(vp::dac_read_index, 50), in(vp::dac_data, 1)} +
                entry_reads(50, 1, 2, 3)},
        Row{"components keep their low six bits",
            entry_written(60, 0xFF, 0x40, 0xC1) + entry_reads(60, 0x3F, 0x00, 0x01)},
        Row{"the write index runs on from entry 255 to entry 0",
            entry_written(255, 1, 2, 3) +
                std::vector<Step>{in(vp::dac_write_index, 0), out(vp::dac_data, 4),
                                  out(vp::dac_data, 5), out(vp::dac_data, 6)} +
                entry_reads(255, 1, 2, 3) + entry_reads(0, 4, 5, 6)},
        Row{"the state port's low bits are both set after a read index, clear after a write index",
            {out(vp::dac_read_index, 0), in(vp::dac_read_index, 0x03), out(vp::dac_write_index, 0),
             in(vp::dac_read_index, 0x00)}}),
    row_name);

} // namespace
