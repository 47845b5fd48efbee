// The SVG reader from memory (XML facade, passes over the tree, document
// commands) on generated drawings of 1,000, 10,000 and 100,000 shapes. Time
// per shape must stay flat (the complexity fit is O(N)); bytes per second
// count the SVG text read.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_main.h"
#include "bench/support/generated_drawing.h"
#include "vectorimage/reader_svg.h"

namespace {

// Freeing the document is part of every load: the converter frees it too.
void BM_ReaderLoadFromMemory(benchmark::State& state) {
  const size_t shapes = static_cast<size_t>(state.range(0));
  const std::string& svg = kestrin::bench::CachedSvg(shapes);
  size_t commands = 0;
  for (auto _ : state) {
    auto document = ovr::Make<ovr::TovVectorDocument>();
    auto reader = ovr::Make<ovr::TovVectorReaderSVG>(*document);
    reader->LoadFromMemory(svg);
    commands = document->Commands().size();
  }
  kestrin::bench::ReportShapes(state, shapes, svg.size(), "input_bytes");
  state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_ReaderLoadFromMemory)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
