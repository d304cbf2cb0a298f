// One-line-per-figure reporting for the Google Benchmark programs, read by bench/run.sh.
#pragma once

// Runs every registered benchmark and prints one line per run on standard output, the name
// being the benchmark's own without its "BM_" prefix and "/..." run arguments:
//   "<name> <items per second>"       for a run that completed
//   "<name> error <message>"          for a run that called SkipWithError
// Google Benchmark's own flags (--benchmark_filter=..., --benchmark_min_time=...) must
// have been consumed by benchmark::Initialize before. Returns 0 when every run completed,
// 1 when any failed.
int bench_run_and_report();
