// A video's clock: the mode's refresh as an exact fraction from the CRTC's
// timing, and re-timing to a whole rate that repeats or leaves out frames
// evenly.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pc/front_ends/video_timing.h"

namespace {

pc::CrtcTiming timing(uint32_t clock, uint32_t dots, uint32_t lines) {
    pc::CrtcTiming t;
    t.dot_clock_hz = clock;
    t.dots_per_line = dots;
    t.total_lines = lines;
    return t;
}

TEST(FrameDuration, IsDotsTimesLinesOverTheDotClockInLowestTerms) {
    struct Case {
        pc::CrtcTiming t;
        pc::Rational expected;
    };
    // 800 x 449 / 25 175 000 = 359 200 / 25 175 000, whose common factor is
    // 200; mode X's 527 lines share the same one; 900 x 449 / 28 322 000
    // has 100.
    const Case cases[] = {
        {timing(25'175'000, 800, 449), {1796, 125875}}, // 320 x 200, 70.086 Hz
        {timing(25'175'000, 800, 527), {2108, 125875}}, // 320 x 240, 59.713 Hz
        {timing(28'322'000, 900, 449), {4041, 283220}}, // 360 columns
        {timing(0, 800, 449), {0, 1}},                  // no picture
    };
    for (const Case& c : cases) {
        pc::Rational d = pc::frame_duration(c.t);
        EXPECT_EQ(d.num, c.expected.num) << c.t.dots_per_line << " x " << c.t.total_lines;
        EXPECT_EQ(d.den, c.expected.den) << c.t.dots_per_line << " x " << c.t.total_lines;
    }
}

// How many video frames each of `n` machine frames becomes.
std::vector<uint32_t> copies(pc::Rational source, uint32_t rate, size_t n) {
    pc::Retiming r(source, rate);
    std::vector<uint32_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(r.frames_for(i));
    return out;
}

// The places of the frames whose count is `odd`, and whether the gaps
// between them differ by at most one frame: evenly spread.
void expect_even(const std::vector<uint32_t>& c, uint32_t odd, const char* what) {
    std::vector<size_t> at;
    for (size_t i = 0; i < c.size(); ++i)
        if (c[i] == odd) at.push_back(i);
    ASSERT_GE(at.size(), 3u) << what;
    size_t shortest = SIZE_MAX, longest = 0;
    for (size_t i = 1; i < at.size(); ++i) {
        shortest = std::min(shortest, at[i] - at[i - 1]);
        longest = std::max(longest, at[i] - at[i - 1]);
    }
    EXPECT_LE(longest - shortest, 1u) << what;
}

TEST(Retiming, LeavesOutOrRepeatsFramesEvenlyAndKeepsTheDuration) {
    struct Case {
        const char* what;
        pc::Rational source;
        uint32_t rate;
        uint32_t least, most, odd;
    };
    const Case cases[] = {
        {"70.086 Hz to 60", {1796, 125875}, 60, 0, 1, 0},
        {"59.713 Hz to 60", {2108, 125875}, 60, 1, 2, 2},
        {"59.713 Hz to 50", {2108, 125875}, 50, 0, 1, 0},
        {"70.086 Hz to 30", {1796, 125875}, 30, 0, 1, 1},
    };
    const size_t n = 5000;
    for (const Case& c : cases) {
        std::vector<uint32_t> k = copies(c.source, c.rate, n);
        EXPECT_EQ(*std::min_element(k.begin(), k.end()), c.least) << c.what;
        EXPECT_EQ(*std::max_element(k.begin(), k.end()), c.most) << c.what;
        expect_even(k, c.odd, c.what);
        // n machine frames last n x num / den seconds: the video frames
        // begun by then, counted by hand as ceil(n x num x rate / den).
        uint64_t total = 0;
        for (uint32_t v : k) total += v;
        const uint64_t span = n * c.source.num * c.rate;
        EXPECT_EQ(total, (span + c.source.den - 1) / c.source.den) << c.what;
    }
    // The same rate: one for one.
    std::vector<uint32_t> same = copies({1, 60}, 60, 100);
    EXPECT_EQ(same, std::vector<uint32_t>(100, 1));
}

} // namespace
