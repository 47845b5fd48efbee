// The whole conversion road in process (`ConvertText`): SVG text in memory →
// reader → vector document → writer → XML text, on generated drawings of
// 1,000 to 100,000 shapes, and on a 10 MiB drawing, whose rate must reach
// 50 MB/s. Bytes per second count the SVG text read.
#include <benchmark/benchmark.h>

#include <string>

#include "app/kestrin.h"
#include "bench/support/bench_main.h"
#include "bench/support/generated_drawing.h"

namespace {

constexpr size_t kGoalInputBytes = size_t{10} << 20;

void Measure(benchmark::State& state, const std::string& svg) {
  size_t outputBytes = 0;
  for (auto _ : state) {
    std::string xml = kestrin::ConvertText(svg);
    outputBytes = xml.size();
    benchmark::DoNotOptimize(xml);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * svg.size()));
  state.counters["input_bytes"] = static_cast<double>(svg.size());
  state.counters["output_bytes"] = static_cast<double>(outputBytes);
}

void BM_ConvertInMemory(benchmark::State& state) {
  const size_t shapes = static_cast<size_t>(state.range(0));
  Measure(state, kestrin::bench::CachedSvg(shapes));
  state.SetComplexityN(static_cast<int64_t>(shapes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * shapes));
}
BENCHMARK(BM_ConvertInMemory)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_Convert10MiB(benchmark::State& state) {
  static const std::string svg = kestrin::bench::MakeSvgOfSize(kGoalInputBytes);
  Measure(state, svg);
}
BENCHMARK(BM_Convert10MiB)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
