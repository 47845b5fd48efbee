// Asset links with 1,000, 10,000 and 100,000 links and assets: links to
// distinct names, then their assets added; each linked asset renamed, then
// removed; a thousand assets added while the links live; the links freed.
// Every change of an asset should touch only the links of its name, so every
// walk over all links per change shows here as a quadratic term; the goal is
// at most about 14 times the time for ten times the links.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/assets_color.h"
#include "bench/support/bench_main.h"

namespace {

using namespace ovr;

using kestrin::bench::ReportItems;

std::string NameOf(size_t i) {
  return "Colors\\c" + std::to_string(i);
}

/// n links, the i-th to the name of the i-th asset; none of the assets yet.
std::vector<Owned<TovAssetLink>> MakeLinks(TovAssetsManager* manager, size_t n) {
  std::vector<Owned<TovAssetLink>> links;
  links.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    links.push_back(Make<TovAssetLink>(manager, TovAssetLink::TovAssetLinkChangedEvent{}));
    links.back()->SetName(NameOf(i));
  }
  return links;
}

void AddAssets(TovAssetsManager* manager, size_t first, size_t count) {
  for (size_t i = first; i < first + count; ++i) manager->Add(Make<TovAssetColor>(NameOf(i)));
}

/// n links to distinct names, then the n assets they name added.
void BM_LinksThenAssetsAdded(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
    std::vector<Owned<TovAssetLink>> links = MakeLinks(manager.get(), n);
    AddAssets(manager.get(), 0, n);
    if (!links.back()->HasAsset()) state.SkipWithError("a link did not follow its asset");
    links.clear();
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_LinksThenAssetsAdded);

/// Each of n linked assets renamed, then each removed.
void BM_LinkedAssetsRenamedAndRemoved(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
    std::vector<Owned<TovAssetLink>> links = MakeLinks(manager.get(), n);
    AddAssets(manager.get(), 0, n);
    state.ResumeTiming();
    for (size_t i = 0; i < n; ++i) manager->Rename(NameOf(i), NameOf(i) + "r");
    for (size_t i = 0; i < n; ++i) manager->Remove(NameOf(i) + "r");
    state.PauseTiming();
    links.clear();
    manager.reset();
    state.ResumeTiming();
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_LinkedAssetsRenamedAndRemoved);

/// A thousand assets added, and removed, while n links to other names live.
void BM_ThousandAssetsAmongLinks(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
    std::vector<Owned<TovAssetLink>> links = MakeLinks(manager.get(), n);
    state.ResumeTiming();
    AddAssets(manager.get(), n, 1'000);
    for (size_t i = n; i < n + 1'000; ++i) manager->Remove(NameOf(i));
    state.PauseTiming();
    links.clear();
    manager.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * 1'000);
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_ThousandAssetsAmongLinks);

/// n links made, then freed first to last and, in a second round, last to first.
void BM_LinksMadeAndFreed(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    Owned<TovAssetsManager> manager = Make<TovAssetsManager>();
    std::vector<Owned<TovAssetLink>> links = MakeLinks(manager.get(), n);
    for (Owned<TovAssetLink>& link : links) link.reset();
    links = MakeLinks(manager.get(), n);
    while (!links.empty()) links.pop_back();
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_LinksMadeAndFreed);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
