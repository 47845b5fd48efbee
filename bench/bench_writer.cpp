// The VectorDrawable writer on generated documents of 1,000, 10,000 and
// 100,000 shapes: building the output tree, and building plus serializing to
// a string or to a file. Time per shape must stay flat (the complexity fit is
// O(N)); bytes per second count the XML text produced.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench/support/bench_main.h"
#include "bench/support/generated_drawing.h"
#include "vectorimage/writer_vector_drawable.h"

namespace {

const ovr::TovVectorDocument& Document(size_t shapes) {
  static std::map<size_t, ovr::Owned<ovr::TovVectorDocument>> documents;
  auto& document = documents[shapes];
  if (!document) document = kestrin::bench::MakeDocument(shapes);
  return *document;
}

size_t OutputSize(size_t shapes) {
  static std::map<size_t, size_t> sizes;
  auto [it, added] = sizes.try_emplace(shapes, 0);
  if (added) it->second = ovr::TsvgExportVectorDrawable(Document(shapes)).SaveToString().size();
  return it->second;
}

void Report(benchmark::State& state, size_t shapes) {
  kestrin::bench::ReportShapes(state, shapes, OutputSize(shapes), "output_bytes");
}

void BM_WriterBuildTree(benchmark::State& state) {
  const size_t shapes = static_cast<size_t>(state.range(0));
  const ovr::TovVectorDocument& document = Document(shapes);
  for (auto _ : state) {
    ovr::TsvgExportVectorDrawable writer(document);
    benchmark::DoNotOptimize(&writer);
  }
  Report(state, shapes);
}

void BM_WriterToString(benchmark::State& state) {
  const size_t shapes = static_cast<size_t>(state.range(0));
  const ovr::TovVectorDocument& document = Document(shapes);
  for (auto _ : state) {
    std::string text = ovr::TsvgExportVectorDrawable(document).SaveToString();
    benchmark::DoNotOptimize(text);
  }
  Report(state, shapes);
}

// The file goes to the temporary directory; the page cache absorbs it, so
// this measures the writer and the system calls, not the disk.
void BM_WriterToFile(benchmark::State& state) {
  const size_t shapes = static_cast<size_t>(state.range(0));
  const ovr::TovVectorDocument& document = Document(shapes);
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("kestrin-bench-" + std::to_string(getpid()) + ".xml");
  for (auto _ : state) ovr::TsvgExportVectorDrawable(document).SaveToFile(file.string());
  std::filesystem::remove(file);
  Report(state, shapes);
}

#define KESTRIN_SIZES(name)           \
  BENCHMARK(name)                     \
      ->Arg(1'000)                    \
      ->Arg(10'000)                   \
      ->Arg(100'000)                  \
      ->Unit(benchmark::kMillisecond) \
      ->Complexity(benchmark::oN)

KESTRIN_SIZES(BM_WriterBuildTree);
KESTRIN_SIZES(BM_WriterToString);
KESTRIN_SIZES(BM_WriterToFile);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
