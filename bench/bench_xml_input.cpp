// The XML facade alone (expat's parse into the reader's tree) on the reader's
// generated drawings of 1,000, 10,000 and 100,000 shapes: the part of the
// reader's time that is the XML library's and the tree's. Bytes per second
// count the SVG text parsed.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_main.h"
#include "bench/support/generated_drawing.h"
#include "vectorimage/xml_input.h"

namespace {

// A new document each time, freed each time, as the reader does.
void BM_XmlInputLoadFromMemory(benchmark::State& state) {
  const size_t shapes = static_cast<size_t>(state.range(0));
  const std::string& svg = kestrin::bench::CachedSvg(shapes);
  size_t children = 0;
  for (auto _ : state) {
    auto document = ovr::Make<ovr::TXmlInputDocument>();
    document->LoadFromMemory(svg);
    children = document->DocumentElement().Children().Count();
  }
  kestrin::bench::ReportShapes(state, shapes, svg.size(), "input_bytes");
  state.counters["root_children"] = static_cast<double>(children);
}
BENCHMARK(BM_XmlInputLoadFromMemory)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
