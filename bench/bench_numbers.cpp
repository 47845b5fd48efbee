// The number forms every reader and writer goes through: the strict scanner,
// the writer's "0.###" form, the 15-significant-digit form and Format("%g").
// Each benchmark handles the same 10,000 realistic values per iteration.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "bench/support/generated_drawing.h"
#include "foundation/format.h"
#include "foundation/numbers.h"

namespace {

// Values per iteration for every benchmark here; the items count is iterations times this.
constexpr size_t kValues = 10'000;

// Built once on first call and shared by every later call, so all runs use the same texts.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = kestrin::bench::MakeNumberTexts(kValues);
  return texts;
}

const std::vector<float>& Values() {
  static const std::vector<float> values = kestrin::bench::MakeNumbers(kValues);
  return values;
}

void BM_ScanNumber(benchmark::State& state) {
  size_t bytes = 0;
  // Summed once before timing, so the bytes processed are this total times the iterations.
  for (const std::string& text : Texts()) bytes += text.size();
  for (auto _ : state) {
    for (const std::string& text : Texts()) {
      double value = 0;
      // Both the return value and the output go to DoNotOptimize so the compiler cannot drop the
      // scan.
      benchmark::DoNotOptimize(ovr::ScanNumber(text, value));
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Texts().size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ScanNumber);

// Runs `form` over every value and counts the bytes it produced.
template <class TForm>
void MeasureForm(benchmark::State& state, TForm form) {
  size_t bytes = 0;
  for (auto _ : state) {
    for (const float value : Values()) {
      std::string text = form(value);
      bytes += text.size();
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * Values().size()));
  // Unlike BM_ScanNumber, bytes is already summed over every iteration, so it is reported as it
  // stands.
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_FormatPattern3(benchmark::State& state) {
  // Each form is wrapped in a lambda so MeasureForm gets one callable taking a float.
  MeasureForm(state, [](float value) { return ovr::FormatPattern3(value); });
}
BENCHMARK(BM_FormatPattern3);

void BM_FormatSignificant15(benchmark::State& state) {
  MeasureForm(state, [](float value) { return ovr::FormatSignificant15(value); });
}
BENCHMARK(BM_FormatSignificant15);

void BM_FormatG(benchmark::State& state) {
  // %g takes a double, so the float is widened before formatting.
  MeasureForm(state, [](float value) { return ovr::Format("%g", static_cast<double>(value)); });
}
BENCHMARK(BM_FormatG);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
