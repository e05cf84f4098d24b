#include <gtest/gtest.h>

#include <cstdlib>

#include "pc/machine/machine.h"
#include "pc/web_host/gnu_rand.h"

namespace {

#if defined(__GLIBC__)
TEST(GnuRand, DrawsWhatTheLinuxLibraryDraws) {
    // Seeds as the programs make them from the clock, 0 (which counts as 1),
    // and seeds that are negative as the signed word the generator keeps.
    for (unsigned seed :
         {0u, 1u, 2u, 0x2F3Au, 12345u, 0x7FFFFFFFu, 0x80000000u, 3000000000u, 0xFFFFFFFFu}) {
        pc::GnuRand mine;
        mine.seed(seed);
        std::srand(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(mine.next(), std::rand()) << seed << " #" << i;
    }
}

TEST(GnuRand, UnseededItDrawsAsSeededWithOne) {
    pc::GnuRand mine;
    std::srand(1);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(mine.next(), std::rand());
}
#endif

TEST(GnuRand, StaysWithinRandMax) {
    pc::GnuRand g;
    g.seed(42);
    for (int i = 0; i < 10000; ++i) {
        int32_t v = g.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, pc::GnuRand::max);
    }
}

} // namespace
