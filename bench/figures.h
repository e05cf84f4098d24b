// The performance figures: each benchmark result set against its baseline
// from the same run and against its target, printed as one table after the
// benchmarks have run.
#pragma once
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include <benchmark/benchmark.h>

namespace bench {

// What one benchmark gave: its time per iteration (the least of its
// repetitions) and the counters of that repetition, or why it was skipped.
struct Result {
    bool skipped = false;
    std::string message;
    double seconds = 0;
    std::map<std::string, double> counters;
};

using Results = std::map<std::string, Result>; // by benchmark name

// Passes everything on to the usual display reporter and keeps the results.
class CollectingReporter : public benchmark::BenchmarkReporter {
  public:
    CollectingReporter();
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    const Results& results() const { return results_; }

  private:
    std::unique_ptr<benchmark::BenchmarkReporter> display_;
    Results results_;
};

// A benchmark that skips itself on purpose (what it needs is not there) says
// so at the start of its message; any other message is a failure.
constexpr const char* deliberate_skip = "skipped, ";

// Prints the table of figures; returns how many targets were missed.
int print_figures(const Results& results, std::ostream& out);

// The same figures as a Markdown table, as README shows them.
void print_figures_markdown(const Results& results, std::ostream& out);

// Prints the benchmarks that failed; returns how many.
int print_failures(const Results& results, std::ostream& out);

} // namespace bench
