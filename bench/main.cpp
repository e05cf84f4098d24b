#include <benchmark/benchmark.h>

#include "bench/screen.h"

int main(int argc, char** argv) {
    bench::configure_machine();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::restore_text_mode();
    return 0;
}
