// How the Google Benchmark programs of bench/ read their command line:
// Google Benchmark's own flags (--benchmark_filter=..., --help), then the
// program's own arguments, if it takes any. Anything else, an empty
// argument, and a value of the library's flags that it cannot take (an
// unknown format, a pattern that does not compile), is a usage error
// (status 2) as in every other program.
#ifndef KIV_BENCH_SUPPORT_RUN_BENCHMARKS_H
#define KIV_BENCH_SUPPORT_RUN_BENCHMARKS_H

#include <functional>
#include <string>

namespace kiv::bench {

// Runs the registered benchmarks and returns the status. `own` takes an
// argument that Google Benchmark left (it may throw tools::UsageError) and
// returns false for one it does not know; `prepare` runs after the
// arguments, before the benchmarks.
int runBenchmarks(int argc, char** argv, const char* usage = nullptr,
                  const std::function<bool(const std::string&)>& own = nullptr,
                  const std::function<void()>& prepare = nullptr);

}  // namespace kiv::bench

#endif
