// How long the benchmarks run: a full run for figures, or, with --quick, just
// long enough to show that every benchmark still works (CI).
#pragma once

namespace bench {

extern bool quick;

} // namespace bench
