#include <benchmark/benchmark.h>

// One main for every benchmark of the model.
BENCHMARK_MAIN();
