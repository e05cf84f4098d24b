// trig_seeds DIR: the trig.dat fuzzer's seed corpus. Each seed is two bytes
// of the step count (as trig_fuzz reads them) and a file: whole ones of a few
// counts, with the record after the last and without, and damaged ones.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "fuzz/seed_files.h"

namespace {

using fuzz::Bytes;
using fuzz::cut;

void put_le32(Bytes& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

// A step count as trig_fuzz takes it: -64 to 64 as value + 64, larger ones
// with the top bit set.
Bytes steps(int32_t n) {
    const uint32_t raw = n <= 64 ? uint32_t(n + 64) : uint32_t(n) | 0x8000;
    return {uint8_t(raw), uint8_t(raw >> 8)};
}

// `count` in the header and `records` sines and cosines of k / count turns.
Bytes table(uint32_t count, uint32_t records) {
    Bytes b;
    put_le32(b, count);
    for (uint32_t k = 0; k < records; ++k) {
        const double angle = 6.283185307179586 * k / double(count ? count : 1);
        put_le32(b, uint32_t(int32_t(std::lround(std::sin(angle) * 1073741824.0))));
        put_le32(b, uint32_t(int32_t(std::lround(std::cos(angle) * 1073741824.0))));
    }
    return b;
}

Bytes seed(const Bytes& step_bytes, Bytes file) {
    Bytes b = step_bytes;
    b.insert(b.end(), file.begin(), file.end());
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: trig_seeds DIRECTORY\n");
        return 2;
    }
    return fuzz::write_seeds(
        "trig_seeds", argv[1],
        {
            {"same_count", seed(steps(8), table(8, 8))},
            {"twice_the_count", seed(steps(8), table(16, 16))},
            {"one_turn_for_more_steps", seed(steps(720), table(7, 7))},
            {"closed_turn_for_more_steps", seed(steps(720), table(7, 8))},
            {"one_record", seed(steps(1440), table(1, 1))},
            {"a_quarter_of_the_steps", seed(steps(1440), table(360, 361))},
            {"no_steps", seed(steps(0), table(8, 8))},
            {"negative_steps", seed(steps(-5), table(8, 8))},
            {"empty", seed(steps(8), {})},
            {"partial_count", seed(steps(8), cut(table(8, 0), 3))},
            {"zero_count", seed(steps(8), table(0, 4))},
            {"largest_count", seed(steps(2), table(32767, 3))},
            {"too_large_a_count", seed(steps(8), table(32768, 2))},
            {"cut_in_a_record", seed(steps(8), cut(table(8, 8), 30))},
            {"cut_in_the_closing_record", seed(steps(720), cut(table(7, 8), 4 + 8 * 7 + 4))},
        });
}
