// Frames the VGA was not written for: the machine presents the frame it
// composed last again, without composing it, and every write that can
// change the picture (video memory by each path, the DAC, the CRTC, the
// attribute controller, the BIOS's own loads) makes the next frame composed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/devices/vga/scanout.h"
#include "pc/machine/machine.h"
#include "tests/support/machine.h"
#include "tests/support/unchained_mode.h"

namespace {

using test::machine;
using test::vga;

// Records how each frame came: composed anew, or the last one again.
class Recorder final : public pc::FrontEnd {
  public:
    // Accepts every frame, so that none is passed over and the record has an entry for each
    // retrace.
    bool wants_frame(uint32_t) const override { return true; }
    void present(const pc::Frame& f) override { seen.push_back({f, true}); }
    void present_same(const pc::Frame& f) override { seen.push_back({f, false}); }

    struct Seen {
        pc::Frame frame;
        bool composed;
    };
    // Holds copies in order of arrival, so a test can go back to a frame after later ones have
    // come.
    std::vector<Seen> seen;
};

class UnchangedFrames : public testing::Test {
  protected:
    void SetUp() override {
        pc::Settings s;
        s.display = pc::DisplayKind::headless;
        pc::Display d;
        auto owned = std::make_unique<Recorder>();
        // Taken before the ownership moves to the display. From then on the front end belongs to
        // the machine's side, and this pointer only looks at it.
        recorder = owned.get();
        d.front_end = std::move(owned);
        d.takes_host_events = false;
        // These tests end in a graphics mode, which the audit at exit would report and turn into a
        // failure status.
        pc::Machine::create(std::move(s), std::move(d)).audit_at_exit = false;
        test::set_unchained_320x240();
        test::put_unchained_pixel(0, 10, 20, 7);
        // The first frames after the set-up are composed because of its writes. They are let
        // through here and then struck from the record, so each test starts with a picture that
        // has been composed and not touched since.
        test::wait_for_retrace();
        test::wait_for_retrace();
        recorder->seen.clear();
    }
    // The first frame after `write`.
    Recorder::Seen frame_after(const std::function<void()>& write) {
        // Remembered before the write, because a write may itself take the machine past a retrace.
        // The frame wanted is the first one after this point, not the latest; at() throws if none
        // came.
        const size_t first = recorder->seen.size();
        write();
        test::wait_for_retrace();
        return recorder->seen.at(first);
    }
    // Composes straight from the VGA's present state, past the machine's decision whether to
    // compose at all. That makes it the reference for both kinds of frame.
    static pc::Frame composed_now() {
        pc::Frame f;
        pc::compose_frame(vga(), machine().displayed_start(), f);
        return f;
    }
    Recorder* recorder = nullptr;
};

TEST_F(UnchangedFrames, AreTheLastComposedOneWithTheirOwnNumber) {
    const uint32_t before = machine().frame_number();
    for (int i = 0; i < 3; ++i) test::wait_for_retrace();
    ASSERT_EQ(recorder->seen.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        const Recorder::Seen& s = recorder->seen[i];
        EXPECT_FALSE(s.composed) << i;
        // The picture is repeated but the number is not: after frame N the three repeats are N+1,
        // N+2 and N+3.
        EXPECT_EQ(s.frame.number, before + 1 + i);
        EXPECT_EQ(s.frame.pixels, composed_now().pixels);
        EXPECT_EQ(s.frame.palette, composed_now().palette);
    }
}

struct Write {
    const char* name;
    std::function<void()> write;
};

class AWrite : public UnchangedFrames, public testing::WithParamInterface<Write> {};

TEST_P(AWrite, MakesTheNextFrameComposed) {
    const Recorder::Seen s = frame_after(GetParam().write);
    EXPECT_TRUE(s.composed);
    // The flag alone would not show that the new contents were used, so the frame is also held
    // against a fresh composition made after the write.
    EXPECT_EQ(s.frame.pixels, composed_now().pixels);
    EXPECT_EQ(s.frame.palette, composed_now().palette);
    // And the one after it, with nothing written, is that frame again.
    const Recorder::Seen next = frame_after([] {});
    EXPECT_FALSE(next.composed);
}

const uint32_t window = pc::Machine::vga_window;
// The values 1 to 4 stand four bytes apart with zeros between, to suit a store that steps through
// its source by four.
const uint8_t source[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};

// In this mode four pixels share an address, so a row is 80 bytes: 80 * 30 is the start of row 30,
// 19200 is all 240 rows, and a start address of 80 moves the picture by one row. The last two rows
// change the VGA object directly instead of going through the machine's bus, and must be noticed
// all the same.
INSTANTIATE_TEST_SUITE_P(
    Paths, AWrite,
    testing::Values(Write{"ByteStore", [] { test::put_unchained_pixel(0, 11, 20, 9); }},
                    Write{"Fill", [] { machine().fill8(window + 80 * 30, 5, 40); }},
                    Write{"LongFill", [] { machine().fill8(window, 6, 19200); }},
                    Write{"StridedStore",
                          [] { machine().store_strided(window + 80 * 40, source, 4, 4, false); }},
                    Write{"DacEntry", [] { test::set_dac_entry(7, 63, 0, 0); }},
                    Write{"StartAddress", [] { test::set_start_address(80); }},
                    Write{"RowPitch",
                          [] {
                              // The register counts in words, so 41 makes a row 82 bytes long in
                              // place of 80, and each row is fetched from further along than
                              // before.
                              test::write_indexed(pc::vga::port::crtc_index, pc::vga::crtc::offset,
                                                  41);
                          }},
                    Write{"AttributeRegister",
                          [] {
                              // The attribute controller takes index and value through one port in
                              // turn. This read resets it to expect an index, without which the
                              // next two writes could be taken the wrong way round.
                              machine().in8(test::port::input_status_1);
                              // Bit 5 goes along with the index to keep the display on; with it
                              // clear the screen would blank, and that would be a different change
                              // from the one meant.
                              machine().out8(pc::vga::port::attribute, 0x13 | 0x20);
                              machine().out8(pc::vga::port::attribute, 1);
                          }},
                    Write{"BiosDacLoad", [] { vga().set_dac_entry(7, 0, 63, 0); }},
                    Write{"PlaneByTheMachine", [] { vga().plane(0)[5] = 3; }}),
    [](const testing::TestParamInfo<Write>& i) { return std::string(i.param.name); });

} // namespace
