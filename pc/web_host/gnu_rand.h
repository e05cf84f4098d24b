// The standard C generator (rand, srand) as the GNU C library draws it: the
// additive feedback generator of degree 31 with separation 3, seeded by a
// multiplicative congruential one. The programs take their random numbers
// from the host's C library; a host whose library draws other numbers (the
// browser build's) puts this one in its place, so that a program started with
// the same clock draws the same stars there as on Linux.
#pragma once
#include <array>
#include <cstdint>

namespace pc {

class GnuRand {
  public:
    static constexpr int32_t max = 0x7FFFFFFF; // RAND_MAX

    GnuRand() { seed(1); }
    // srand: a seed of 0 counts as 1.
    void seed(uint32_t seed);
    // rand: 0 to max.
    int32_t next();

  private:
    static constexpr uint32_t degree = 31, separation = 3;
    std::array<uint32_t, degree> ring_{};
    uint32_t at_ = 0; // the oldest value, which the next one replaces
};

} // namespace pc
