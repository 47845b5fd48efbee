// Trees of 1,000, 10,000 and 100,000 controls, all owned by their root as a
// stream makes them: making the tree, reading it from a stream, one layout
// pass over it and freeing it, each reported per control. Each benchmark ends
// with an O(N) fit; `_RMS` is how far the three sizes stray from linear
// growth, which is the goal: any step that searches a list of siblings or of
// owned components per control shows here as a quadratic term.
//
// The tree is a layout column of layout rows, each row holding nine controls;
// presentations receive nothing, so the time is that of the components, the
// controls, the flex manager and Yoga.
//
// The chain benchmarks take the other extreme shape: 1,000, 10,000 and 100,000
// layouts, each the only child of the one before. Every walk up to the root
// or down a subtree per control shows there as a quadratic term. A chain
// deeper than the flex manager lays out gets no pass: its request is refused.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "foundation/component_streaming.h"
#include "foundation/main_queue.h"
#include "foundation/startup.h"
#include "ui/controls_factory.h"
#include "ui/diagnostics.h"
#include "ui/flex_manager.h"
#include "ui/layout.h"

namespace {

using namespace ovr;

constexpr int kItemsPerRow = 9;

/// Presentations that take no message, and the control classes a stream names.
class TSilentControls {
 public:
  TSilentControls() {
    for (const char* name : kClasses)
      TovNativeControlFactory::Register(name,
                                        [](TComponent*) { return Make<TovNativeControlHandle>(); });
    RegisterClass(TovControl::StaticClassInfo);
    RegisterClass(TovLayout::StaticClassInfo);
  }
  ~TSilentControls() {
    UnregisterClass(TovLayout::StaticClassInfo);
    UnregisterClass(TovControl::StaticClassInfo);
    for (const char* name : kClasses) TovNativeControlFactory::Unregister(name);
  }

 private:
  static constexpr const char* kClasses[] = {"TovLayout", "TovControl"};
};

/// A column of rows with `controls` controls in all, every one owned by the
/// root and named, made loading (so that no pass runs while the tree grows)
/// and laid out by one coalesced pass at the end.
Owned<TovLayout> MakeTree(int64_t controls) {
  std::vector<TovControl*> made;
  Owned<TovLayout> root = Make<TovLayout>(nullptr);
  root->BeginLoading();
  made.push_back(root.get());
  root->AlignmentChildren()->SetDirection(TovFlexDirection::Column);
  root->Size()->SetSizeF(1000, static_cast<float>(controls) * 3);
  const auto make = [&](auto control, TovControl* parent) {
    control->BeginLoading();
    control->SetName("C" + std::to_string(made.size()));
    made.push_back(control);
    control->SetParent(parent);
    return control;
  };
  for (int64_t count = 1; count < controls; count += kItemsPerRow + 1) {
    TovLayout* const row = make(Make<TovLayout>(root.get()).release(), root.get());
    row->SetPositionMode(TovPositionMode::Relative);
    row->Size()->SetSizeF(1000, 20);
    for (int i = 0; i < kItemsPerRow; ++i) {
      TovControl* const item = make(Make<TovControl>(root.get()).release(), row);
      item->SetPositionMode(TovPositionMode::Relative);
      item->Size()->SetSizeF(40 + static_cast<float>(i), 16);
      item->Alignment()->SetFlexGrow(static_cast<float>(i % 3));
    }
  }
  for (TovControl* control : made) control->Loaded();
  TMainQueue::Process();
  return root;
}

/// A chain of `depth` layouts, each the only child of the one before, all
/// owned by the first and made loading, as a stream makes them.
Owned<TovLayout> MakeChain(int64_t depth) {
  Owned<TovLayout> root = Make<TovLayout>(nullptr);
  root->BeginLoading();
  root->Size()->SetSizeF(1000, 1000);
  TovControl* parent = root.get();
  for (int64_t i = 1; i < depth; ++i) {
    TovLayout* const link = Make<TovLayout>(root.get()).release();
    link->BeginLoading();
    link->SetPositionMode(TovPositionMode::Relative);
    link->SetParent(parent);
    parent = link;
  }
  return root;
}

/// The end of loading for every link, root first, and the coalesced pass.
void LoadChain(TovLayout& root) {
  for (TovControl* link = &root; link;
       link = link->ControlsCount() > 0 ? link->Controls()[0] : nullptr)
    link->Loaded();
  try {
    TMainQueue::Process();
  } catch (const Exception&) {
    // Too deep to lay out: the pass is refused, and nothing else is measured.
  }
}

const TUnitEntry kUnits[] = {ControlsFactoryUnit, DiagnosticsUnit, FlexManagerUnit, LayoutUnit};

// The three sizes, a factor of ten apart, and the fit to a line.
#define TREE_SIZES(function)          \
  BENCHMARK(function)                 \
      ->Arg(1'000)                    \
      ->Arg(10'000)                   \
      ->Arg(100'000)                  \
      ->Unit(benchmark::kMillisecond) \
      ->Complexity(benchmark::oN)

void Report(benchmark::State& state, int64_t controls) {
  state.SetComplexityN(controls);
  state.SetItemsProcessed(state.iterations() * controls);
  state.counters["controls"] = static_cast<double>(controls);
}

/// Making the tree: the controls with their settings and flex entries, the
/// owner's name checks, the hanging of each control and the first pass.
void BM_TreeMake(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentControls controls;
  for (auto _ : state) {
    Owned<TovLayout> root = MakeTree(state.range(0));
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  Report(state, state.range(0));
}
TREE_SIZES(BM_TreeMake);

/// Reading the tree back from its stream: classes looked up, names checked,
/// properties set, `Loaded` for every control and the coalesced pass.
void BM_TreeStream(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentControls controls;
  std::string text;
  {
    Owned<TovLayout> root = MakeTree(state.range(0));
    text = TWriter().WriteRootComponent(*root);
  }
  for (auto _ : state) {
    Owned<TComponent> read = TReader(text).ReadRootComponent();
    TMainQueue::Process();
    state.PauseTiming();
    read.reset();
    state.ResumeTiming();
  }
  Report(state, state.range(0));
}
TREE_SIZES(BM_TreeStream);

/// One pass in which every control changes: the root's width alternates.
void BM_TreeOnePass(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentControls controls;
  Owned<TovLayout> root = MakeTree(state.range(0));
  float width = 1000;
  for (auto _ : state) {
    width = width == 1000 ? 900 : 1000;
    root->Size()->SetWidth(width);
  }
  Report(state, state.range(0));
}
TREE_SIZES(BM_TreeOnePass);

/// Freeing the tree: every control leaves its parent, its owner, the flex
/// manager and the theme listeners.
void BM_TreeFree(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentControls controls;
  for (auto _ : state) {
    state.PauseTiming();
    Owned<TovLayout> root = MakeTree(state.range(0));
    state.ResumeTiming();
    root.reset();
  }
  Report(state, state.range(0));
}
TREE_SIZES(BM_TreeFree);

/// Making a chain: each link hung under the one before.
void BM_ChainMake(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentControls controls;
  for (auto _ : state) {
    Owned<TovLayout> root = MakeChain(state.range(0));
    state.PauseTiming();
    LoadChain(*root);
    root.reset();
    state.ResumeTiming();
  }
  Report(state, state.range(0));
}
TREE_SIZES(BM_ChainMake);

/// The end of loading of a chain: `Loaded` for every link and the pass it asks for.
void BM_ChainLoaded(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentControls controls;
  for (auto _ : state) {
    state.PauseTiming();
    Owned<TovLayout> root = MakeChain(state.range(0));
    state.ResumeTiming();
    LoadChain(*root);
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  Report(state, state.range(0));
}
TREE_SIZES(BM_ChainLoaded);

/// Freeing a loaded chain from its root.
void BM_ChainFree(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentControls controls;
  for (auto _ : state) {
    state.PauseTiming();
    Owned<TovLayout> root = MakeChain(state.range(0));
    LoadChain(*root);
    state.ResumeTiming();
    root.reset();
  }
  Report(state, state.range(0));
}
TREE_SIZES(BM_ChainFree);

/// The end of loading of many layout roots side by side: layouts under a
/// plain control, each its own root, each asking for a pass.
void BM_RootsLoaded(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentControls controls;
  for (auto _ : state) {
    state.PauseTiming();
    Owned<TovControl> root = Make<TovControl>(nullptr);
    root->BeginLoading();
    root->SetBounds({0, 0, 1000, 1000});
    for (int64_t i = 0; i < state.range(0); ++i) {
      TovLayout* const layout = Make<TovLayout>(root.get()).release();
      layout->BeginLoading();
      layout->SetBounds({0, 0, 10, 10});
      layout->SetParent(root.get());
    }
    state.ResumeTiming();
    root->Loaded();
    for (TovControl* layout : root->Controls()) layout->Loaded();
    TMainQueue::Process();
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  Report(state, state.range(0));
}
TREE_SIZES(BM_RootsLoaded);

/// A hit test that misses every child of one wide row: each child is asked
/// once, and found in its place among its siblings without a search.
void BM_WideHitTestMiss(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentControls controls;
  Owned<TovLayout> root = Make<TovLayout>(nullptr);
  root->BeginLoading();
  root->SetBounds({0, 0, 1000, 1000});
  for (int64_t i = 0; i < state.range(0); ++i) {
    TovControl* const item = Make<TovControl>(root.get()).release();
    item->BeginLoading();
    item->SetBounds({0, 0, 10, 10});
    item->SetParent(root.get());
  }
  for (auto _ : state) benchmark::DoNotOptimize(root->ControlAtPoint({500, 500}));
  Report(state, state.range(0));
}
TREE_SIZES(BM_WideHitTestMiss);

/// A hit test down a chain to its last link, level after level.
void BM_ChainHitTest(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentControls controls;
  Owned<TovLayout> root = MakeChain(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(root->ControlAtPoint({5, 5}));
  Report(state, state.range(0));
}
TREE_SIZES(BM_ChainHitTest);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
