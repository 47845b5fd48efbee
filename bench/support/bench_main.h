// The common main of the benchmark programs: the program's units are started
// around the run, as in the converter's own process.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

namespace kestrin::bench {

/// Starts the units, runs the benchmarks that the command line selects and
/// shuts the units down; returns the exit code.
int RunBenchmarks(int argc, char** argv);

/// Reports a run over a drawing of `shapes` shapes: its complexity, shapes as
/// items, and `bytes` per iteration as the bytes processed, also shown under
/// `bytesCounter`.
inline void ReportShapes(benchmark::State& state, size_t shapes, size_t bytes,
                         const char* bytesCounter) {
  state.SetComplexityN(static_cast<int64_t>(shapes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * shapes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters[bytesCounter] = static_cast<double>(bytes);
}

/// Reports a run over `items` items (tasks, links, animations): its
/// complexity and the items processed.
inline void ReportItems(benchmark::State& state, int64_t items) {
  state.SetComplexityN(items);
  state.SetItemsProcessed(state.iterations() * items);
}

}  // namespace kestrin::bench

/// Registers `function` at 1,000, 10,000 and 100,000 items, one iteration
/// each in milliseconds, with an O(N) fit: the sizes at which a walk over
/// every item per item shows as a quadratic term.
#define KESTRIN_BENCHMARK_THREE_SIZES(function) \
  BENCHMARK(function)                           \
      ->Arg(1'000)                              \
      ->Arg(10'000)                             \
      ->Arg(100'000)                            \
      ->Unit(benchmark::kMillisecond)           \
      ->Iterations(1)                           \
      ->Complexity(benchmark::oN)
