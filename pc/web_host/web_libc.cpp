// The browser build's C library draws other random numbers than the Linux
// one; the programs seed the generator from the clock and expect the same
// clock to give the same run wherever they are built. So this build's
// rand and srand are the Linux library's generator.
#include <cstdlib>

#include "pc/web_host/gnu_rand.h"

namespace {
pc::GnuRand& generator() {
    static pc::GnuRand g;
    return g;
}
} // namespace

extern "C" {
void srand(unsigned seed) {
    generator().seed(seed);
}
int rand() {
    return generator().next();
}
}
