#include "pc/web_host/gnu_rand.h"

namespace pc {

void GnuRand::seed(uint32_t seed) {
    if (seed == 0) seed = 1;
    // The seed as the signed word it is kept in; each further value is the
    // one before times 16807 modulo 2^31 - 1, by Schrage's method so that
    // nothing overflows (a negative first word stays negative through it).
    int32_t word = int32_t(seed);
    ring_[0] = uint32_t(word);
    for (uint32_t i = 1; i < degree; ++i) {
        const int32_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0) word += 2147483647;
        ring_[i] = uint32_t(word);
    }
    // The next three values repeat the first three; the generator then runs
    // ten rounds of its own before the first number is drawn.
    at_ = separation;
    for (int i = 0; i < 10 * int(degree); ++i) next();
}

int32_t GnuRand::next() {
    // r[k] = r[k - 31] + r[k - 3], modulo 2^32; the oldest value sits at at_
    // and the one three back 28 places after it.
    uint32_t& oldest = ring_[at_];
    oldest += ring_[(at_ + degree - separation) % degree];
    const uint32_t value = oldest;
    at_ = (at_ + 1) % degree;
    return int32_t(value >> 1);
}

} // namespace pc
