// korvel_bench: every benchmark, then the table of figures against their
// baselines and targets. Google Benchmark's own flags apply; --quick runs each
// benchmark just once and briefly, to show that they all still work;
// --markdown FILE also writes the figures as README's table. The exit status
// is 1 when a benchmark could not run, whatever the figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/run_length.h"
#include "bench/screen.h"

namespace bench {
bool quick = false;
} // namespace bench

int main(int argc, char** argv) {
    bench::configure_machine();

    // A full run repeats every benchmark in random order, so that a disturbance
    // of the machine falls on figures and baselines alike; each figure takes
    // its least time. The caller's flags come after these and win.
    std::vector<std::string> defaults = {"--benchmark_repetitions=9", "--benchmark_min_time=0.05",
                                         "--benchmark_enable_random_interleaving=true"};
    std::vector<char*> given;
    std::string markdown;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--markdown") == 0) {
            if (i + 1 == argc || !*argv[i + 1]) {
                std::cerr << "korvel_bench: --markdown needs the file to write\n";
                return 2;
            }
            markdown = argv[++i];
        } else if (std::strcmp(argv[i], "--quick") == 0) {
            bench::quick = true;
            defaults = {"--benchmark_repetitions=1", "--benchmark_min_time=0.001"};
        } else {
            given.push_back(argv[i]);
        }
    }
    std::vector<char*> args = {argv[0]};
    for (std::string& d : defaults) args.push_back(d.data());
    args.insert(args.end(), given.begin(), given.end());
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    bench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bench::restore_text_mode();

    bench::print_figures(reporter.results(), std::cout);
    if (!markdown.empty()) {
        // Whole or not at all: written beside it, then put in its place.
        const std::string part = markdown + ".part";
        std::ofstream file(part, std::ios::trunc);
        bench::print_figures_markdown(reporter.results(), file);
        file.close();
        if (!file || std::rename(part.c_str(), markdown.c_str()) != 0) {
            std::remove(part.c_str());
            std::cerr << "korvel_bench: cannot write " << markdown << "\n";
            return 1;
        }
    }
    if (bench::quick) std::cout << "(--quick: the times of so short a run mean nothing)\n";
    // A missed target is a figure, not a failure; a benchmark that could not
    // run is.
    return bench::print_failures(reporter.results(), std::cout) > 0 ? 1 : 0;
}
