/*
 * Shared entry point of the benchmark programs: Google Benchmark reads its own flags first, then
 * the selected benchmarks run inside a units scope.
 */
#include "bench/support/bench_main.h"

#include <benchmark/benchmark.h>

#include "app/units.h"
#include "foundation/startup.h"

namespace kestrin::bench {

int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ovr::TUnitsScope units(ProgramUnits());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace kestrin::bench
