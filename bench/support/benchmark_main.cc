// The main of the Google Benchmark programs that take no arguments of their own.
#include "support/run_benchmarks.h"

int main(int argc, char** argv) { return kiv::bench::runBenchmarks(argc, argv); }
