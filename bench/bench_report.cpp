// A Google Benchmark reporter that prints one plain line per run, easy for a shell to read.
#include "bench/bench_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Turns each finished run into one output line and remembers whether any run failed.
// bench_run_and_report passes one instance to the library, which calls ReportRuns with the
// results, and then reads failed for its return value.
class LineReporter : public benchmark::BenchmarkReporter {
public:
    bool failed = false;

    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // "BM_put_np/iterations:100/real_time" is reported as "put_np".
            std::string name = run.benchmark_name();
            // With no slash, find gives npos and substr keeps the whole name.
            name = name.substr(0, name.find('/'));
            if (name.compare(0, 3, "BM_") == 0)
                name.erase(0, 3);
            if (run.error_occurred) {
                failed = true;
                printf("%s error %s\n", name.c_str(), run.error_message.c_str());
                continue;
            }
            // The counter exists only if the benchmark set its items processed; otherwise the rate
            // prints as 0.0.
            auto it = run.counters.find("items_per_second");
            double rate = it != run.counters.end() ? static_cast<double>(it->second) : 0.0;
            printf("%s %.1f\n", name.c_str(), rate);
        }
        fflush(stdout);
    }
};

} // namespace

int bench_run_and_report()
{
    LineReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}
