#include "support/run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <filesystem>

#include "support/program_input.h"

namespace kiv::bench {

int runBenchmarks(int argc, char** argv, const char* usage, const std::function<bool(const std::string&)>& own,
                  const std::function<void()>& prepare) {
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  const std::string usageText =
      usage ? usage : "usage: " + name + " [--benchmark_filter=REGEX] [--benchmark_...] (--help lists the flags)\n";
  return tools::runProgram(name.c_str(), usageText.c_str(), argc, argv, [&] {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i)
      if (!own || !own(argv[i])) throw tools::UsageError(std::string("unknown argument ") + argv[i]);
    if (prepare) prepare();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  });
}

}  // namespace kiv::bench
