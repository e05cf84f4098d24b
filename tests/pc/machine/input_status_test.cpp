// Input status 1 against the beam: bit 3, the vertical retrace, set for the
// retrace's lines; bit 0, display enable off, set in every line's blanking
// and the whole vertical blanking, so that it rises once a scan line. Each
// mode's raster is written out from its registers' documented values, and
// the expected answers come from walking that raster line by line.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "pc/machine/machine.h"
#include "platform/vga.h"
#include "platform/vga_modes.h"
#include "tests/support/machine.h"
#include "tests/support/real_mode.h"

namespace {

using pc::Machine;
using pc::Picoseconds;

constexpr uint8_t retrace_bit = pc::vga::input_status::vertical_retrace;
constexpr uint8_t display_off_bit = pc::vga::input_status::display_disabled;

struct Raster {
    const char* name;
    std::function<void()> set_up;
    int64_t dot_clock_hz;
    int64_t dots_per_line, picture_dots; // horizontal total; display end, in dots
    int64_t total_lines, picture_lines;
    int64_t retrace_start, retrace_end; // the retrace's first line, the first after it
};

void PrintTo(const Raster& r, std::ostream* os) {
    *os << r.name;
}

// A 527-line frame by hand: the CRTC of the library's 320 x 240 mode.
void tweak_to_240_lines(uint8_t misc) {
    test::set_bios_mode(0x13);
    pc::Vga& vga = test::vga();
    vga.set_misc_output(misc);
    for (const pc::vga::CrtcSetting& r : pc::vga::tweaked_modes[1].crtc)
        vga.set_crtc(r.index, r.value);
}

const Raster rasters[] = {
    // The BIOS's mode 13h: 100 character clocks of 8 dots, 80 of them picture.
    {"Mode13h", [] { test::set_bios_mode(0x13); }, 25'175'000, 800, 640, 449, 400, 412, 414},
    // The text mode DOS leaves: 9-dot characters on the 28 MHz clock.
    {"TextMode3", [] {}, 28'322'000, 900, 720, 449, 400, 412, 414},
    {"Lines240", [] { tweak_to_240_lines(0xE3); }, 25'175'000, 800, 640, 527, 480, 490, 492},
    // 360 pixels: 112 character clocks, 90 of them picture.
    {"Lines240Wide",
     [] {
         tweak_to_240_lines(0xE7);
         test::vga().set_crtc(pc::vga::crtc::horizontal_total, 0x6B);
         test::vga().set_crtc(pc::vga::crtc::horizontal_display_end, 0x59);
     },
     28'322'000, 896, 720, 527, 480, 490, 492},
};

struct Change {
    int64_t dot; // dots after the retrace start
    uint8_t status;
    friend bool operator==(const Change&, const Change&) = default;
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << "dot " << c.dot << ": status " << int(c.status);
}

// What input status 1 should say through one frame from a retrace start:
// every line's start and every line's display end looked at in turn.
std::vector<Change> expected_frame(const Raster& r) {
    auto status = [&](int64_t line, int64_t dot) {
        bool retrace = line >= r.retrace_start && line < r.retrace_end;
        bool picture = line < r.picture_lines && dot < r.picture_dots;
        return uint8_t((retrace ? retrace_bit : 0) | (picture ? 0 : display_off_bit));
    };
    std::vector<Change> out;
    uint8_t last = status(r.retrace_start, 0);
    out.push_back({0, last});
    for (int64_t n = 0; n <= r.total_lines; ++n) {
        int64_t line = (r.retrace_start + n) % r.total_lines;
        for (int64_t dot : {int64_t(0), r.picture_dots}) {
            if (n == r.total_lines && dot > 0) break; // the next retrace start closes the frame
            uint8_t s = status(line, dot);
            if (s != last) out.push_back({n * r.dots_per_line + dot, s});
            last = s;
        }
    }
    return out;
}

class StatusBits : public testing::TestWithParam<Raster> {
  protected:
    void TearDown() override { test::set_bios_mode(0x03); } // as a program leaves
};

constexpr uint8_t watched = retrace_bit | display_off_bit;

// A program polling as fast as it can sees every change, each at its moment.
TEST_P(StatusBits, BothBitsFollowTheBeamThroughAFrame) {
    const Raster& r = GetParam();
    r.set_up();
    Machine& m = test::machine();
    auto poll = [&] { return uint8_t(m.in8(test::port::input_status_1) & watched); };
    // To a retrace start, the moment the retrace bit rises.
    uint8_t s;
    while ((s = poll()) & retrace_bit) {
    }
    while (!((s = poll()) & retrace_bit)) {
    }
    const Picoseconds start = m.clock().now();
    const double ps_per_dot = 1e12 / double(r.dot_clock_hz);
    std::vector<Change> seen{{0, s}};
    std::vector<Picoseconds> at{start};
    // To the next retrace start: every answer that differs from the last.
    bool left_the_retrace = false;
    while (!(left_the_retrace && (seen.back().status & retrace_bit))) {
        s = poll();
        if (s == seen.back().status) continue;
        seen.push_back({std::llround(double(m.clock().now() - start) / ps_per_dot), s});
        at.push_back(m.clock().now());
        left_the_retrace = left_the_retrace || !(s & retrace_bit);
        ASSERT_LT(seen.size(), 3u * size_t(r.total_lines)) << "more changes than a frame has";
    }
    ASSERT_EQ(seen, expected_frame(r));
    // Each change at its moment to the picosecond (rounded up, never drifting).
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_NEAR(double(at[i] - start), double(seen[i].dot) * ps_per_dot, 1.0) << "change " << i;
}

// A wait on display enable, as a program makes before it writes the start
// address: it ends in the blanking of the line the beam is on.
TEST_P(StatusBits, AWaitOnDisplayEnableEndsAtTheLinesBlanking) {
    const Raster& r = GetParam();
    r.set_up();
    Machine& m = test::machine();
    auto poll = [&] { return m.in8(test::port::input_status_1); };
    test::wait_for_retrace();
    const Picoseconds retrace_start = m.clock().now();
    const uint32_t frame = m.frame_number();
    // From the retrace start through the vertical blanking into the picture.
    while (poll() & display_off_bit) {
    }
    while (!(poll() & display_off_bit)) {
    }
    // The rest of the frame after the retrace start, then one line's picture.
    const int64_t dots = (r.total_lines - r.retrace_start) * r.dots_per_line + r.picture_dots;
    EXPECT_NEAR(double(m.clock().now() - retrace_start),
                double(dots) * 1e12 / double(r.dot_clock_hz), 1.0);
    EXPECT_EQ(m.frame_number(), frame) << "no retrace on the way";
    EXPECT_EQ(poll() & retrace_bit, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, StatusBits, testing::ValuesIn(rasters),
                         [](const auto& info) { return std::string(info.param.name); });

// In real time the host is met at the retrace's edges: a wait for the retrace
// that steps through every line's display enable must not sleep a thousand
// times a frame.
// The front end's wait is where the machine meets the host; this one counts.
class CountedWaits final : public pc::FrontEnd {
  public:
    explicit CountedWaits(int& waits) : waits_(waits) {}
    void wait_until(std::chrono::steady_clock::time_point until) override {
        ++waits_;
        std::this_thread::sleep_until(until);
    }

  private:
    int& waits_;
};

TEST(StatusBitsInRealTime, AWaitForTheRetraceMeetsTheHostOnceAFrame) {
    setenv("KORVEL_TIME", "real", 1);
    int waits = 0;
    pc::Display display;
    display.front_end = std::make_unique<CountedWaits>(waits);
    display.takes_host_events = false;
    Machine& m = Machine::create(pc::settings_from_environment(), std::move(display));
    test::set_bios_mode(0x13);
    test::wait_for_retrace();
    waits = 0;
    constexpr int frames = 10;
    for (int i = 0; i < frames; ++i) {
        test::wait_for_retrace();
        ASSERT_GE(std::chrono::steady_clock::now(), m.clock().host_time(m.clock().now()))
            << "the retrace start was met on the host's time";
    }
    // The retrace's end, two lines after its start, is too close to sleep for.
    EXPECT_LE(waits, frames) << "host waits for " << frames << " frames";
    EXPECT_GE(waits, frames - 1);
    test::set_bios_mode(0x03);
}

} // namespace
