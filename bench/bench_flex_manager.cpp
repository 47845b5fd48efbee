// Layout passes of the flex manager over trees of 100, 1,000 and 10,000
// controls: a layout column of layout rows, each row holding nine controls
// that grow, shrink and carry margins. Each benchmark ends with an O(N) fit;
// `_RMS` is how far the three sizes stray from linear growth. Two more
// benchmarks time children that join a row inside its update bracket, and
// freeing a row of many children.
//
// The controls are the framework's own, with presentations that receive
// nothing (handles without a receiver), so that the time is that of the
// controls, the flex manager and Yoga. Trees are made as streams make them,
// loading, so that one coalesced pass lays them out.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "foundation/main_queue.h"
#include "foundation/startup.h"
#include "ui/controls_factory.h"
#include "ui/diagnostics.h"
#include "ui/flex_manager.h"
#include "ui/layout.h"

namespace {

using namespace ovr;

constexpr int kItemsPerRow = 9;

/// Presentations for layouts and plain controls that take no message.
class TSilentPresentations {
 public:
  TSilentPresentations() {
    for (const char* name : kClasses)
      TovNativeControlFactory::Register(name,
                                        [](TComponent*) { return Make<TovNativeControlHandle>(); });
  }
  ~TSilentPresentations() {
    for (const char* name : kClasses) TovNativeControlFactory::Unregister(name);
  }

 private:
  static constexpr const char* kClasses[] = {"TovLayout", "TovControl"};
};

/// A column of rows with about `controls` controls in all, made as a stream
/// makes them (each loading, so that no pass runs while the tree grows) and
/// then laid out by one coalesced pass. The root frees the rest.
Owned<TovLayout> MakeTree(int64_t controls) {
  std::vector<TovControl*> made;
  const auto make = [&](auto control, TovControl* parent) {
    control->BeginLoading();
    made.push_back(control.get());
    if (parent) control->SetParent(parent);
    return control;
  };
  Owned<TovLayout> root = make(Make<TovLayout>(nullptr), nullptr);
  root->AlignmentChildren()->SetDirection(TovFlexDirection::Column);
  root->Size()->SetSizeF(1000, 100000);
  for (int64_t count = 1; count < controls; count += kItemsPerRow + 1) {
    TovLayout* const row = make(Make<TovLayout>(nullptr), root.get()).release();
    row->SetPositionMode(TovPositionMode::Relative);
    row->Size()->SetSizeF(1000, 20);
    row->Margins()->SetBottom(2);
    for (int i = 0; i < kItemsPerRow; ++i) {
      TovControl* const item = make(Make<TovControl>(nullptr), row).release();
      item->SetPositionMode(TovPositionMode::Relative);
      item->Size()->SetSizeF(40 + static_cast<float>(i), 16);
      item->Margins()->SetLeft(1);
      item->Alignment()->SetFlexGrow(static_cast<float>(i % 3));
      item->Alignment()->SetFlexShrink(1);
      if (i == 4) item->Alignment()->SetAlignSelf(TovAlignSelf::Center);
    }
  }
  for (TovControl* control : made) control->Loaded();
  TMainQueue::Process();
  return root;
}

int64_t ControlsIn(const TovControl& control) {
  int64_t count = 1;
  for (const TovControl* child : control.Controls()) count += ControlsIn(*child);
  return count;
}

const TUnitEntry kUnits[] = {ControlsFactoryUnit, DiagnosticsUnit, FlexManagerUnit, LayoutUnit};

void Report(benchmark::State& state, int64_t controls) {
  state.SetComplexityN(controls);
  state.SetItemsProcessed(state.iterations() * controls);
  state.counters["controls"] = static_cast<double>(controls);
}

/// Every control changes: the root's width alternates, so Yoga lays the whole
/// tree out again, every size is written back, and every handler runs.
void BM_LayoutPassAllChanged(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentPresentations presentations;
  Owned<TovLayout> root = MakeTree(state.range(0));
  float width = 1000;
  for (auto _ : state) {
    width = width == 1000 ? 900 : 1000;
    // Through the size's own change report: settings, then one pass.
    root->Size()->SetWidth(width);
  }
  Report(state, ControlsIn(*root));
}
BENCHMARK(BM_LayoutPassAllChanged)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

/// Nothing changes: the walks, Yoga's cached layout and a bounds message to
/// every control.
void BM_LayoutPassUnchanged(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentPresentations presentations;
  Owned<TovLayout> root = MakeTree(state.range(0));
  TovFlexManager& manager = FlexManager();
  for (auto _ : state) manager.RecalculateLayout(root.get());
  Report(state, ControlsIn(*root));
}
BENCHMARK(BM_LayoutPassUnchanged)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

/// The baseline: the same tree made of Yoga nodes alone, laid out again after
/// the root's width changed. The manager's passes cost a constant factor of it.
void BM_YogaAloneAllChanged(benchmark::State& state) {
  const YGConfigRef config = YGConfigNew();
  YGConfigSetPointScaleFactor(config, 0);
  const YGNodeRef root = YGNodeNewWithConfig(config);
  YGNodeStyleSetPositionType(root, YGPositionTypeAbsolute);
  YGNodeStyleSetHeight(root, 100000);
  YGNodeStyleSetAlignContent(root, YGAlignStretch);
  int64_t controls = 1;
  for (; controls < state.range(0); controls += kItemsPerRow + 1) {
    const YGNodeRef row = YGNodeNewWithConfig(config);
    YGNodeStyleSetFlexDirection(row, YGFlexDirectionRow);
    YGNodeStyleSetAlignContent(row, YGAlignStretch);
    YGNodeStyleSetHeight(row, 20);
    YGNodeStyleSetMargin(row, YGEdgeBottom, 2);
    YGNodeInsertChild(root, row, YGNodeGetChildCount(root));
    for (int i = 0; i < kItemsPerRow; ++i) {
      const YGNodeRef item = YGNodeNewWithConfig(config);
      if (i % 3 == 0) YGNodeStyleSetWidth(item, 40 + static_cast<float>(i));
      YGNodeStyleSetMargin(item, YGEdgeLeft, 1);
      if (i % 3 != 0) YGNodeStyleSetFlexGrow(item, static_cast<float>(i % 3));
      YGNodeStyleSetFlexShrink(item, 1);
      if (i == 4) YGNodeStyleSetAlignSelf(item, YGAlignCenter);
      if (i == 4) YGNodeStyleSetHeight(item, 16);
      YGNodeInsertChild(row, item, i);
    }
  }
  float width = 1000;
  for (auto _ : state) {
    width = width == 1000 ? 900 : 1000;
    YGNodeStyleSetWidth(root, width);
    YGNodeCalculateLayout(root, width, 100000, YGDirectionLTR);
  }
  YGNodeFreeRecursive(root);
  YGConfigFree(config);
  Report(state, controls);
}
BENCHMARK(BM_YogaAloneAllChanged)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

/// The tree is made (controls, flex entries, nodes hung, settings
/// translated) and laid out by one coalesced pass. Freeing it is left out:
/// `bench_control_tree` measures it.
void BM_BuildAndLayOut(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentPresentations presentations;
  int64_t controls = 0;
  for (auto _ : state) {
    Owned<TovLayout> root = MakeTree(state.range(0));
    state.PauseTiming();
    controls = ControlsIn(*root);
    root.reset();
    state.ResumeTiming();
  }
  Report(state, controls);
}
BENCHMARK(BM_BuildAndLayOut)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

/// n new controls join a 400 x 300 row one by one inside the row's update
/// bracket, whose end lays the tree out once. Making the controls and
/// freeing the tree are left out. (A wrapping row is no use here: Yoga asks
/// every child of a wrapping container once per line, whatever the manager does.)
void BM_JoinBracketedLayout(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentPresentations presentations;
  const int64_t count = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    Owned<TovLayout> root = Make<TovLayout>(nullptr);
    root->Size()->SetSizeF(400, 300);
    std::vector<TovControl*> children;
    children.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
      TovControl* const child = Make<TovControl>(nullptr).release();
      child->SetPositionMode(TovPositionMode::Relative);
      child->Size()->SetSizeF(20, 10);
      child->Alignment()->SetFlexGrow(static_cast<float>(i % 2));
      children.push_back(child);
    }
    state.ResumeTiming();
    root->BeginUpdate();
    for (TovControl* child : children) child->SetParent(root.get());
    root->EndUpdate();
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  Report(state, count);
}
BENCHMARK(BM_JoinBracketedLayout)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

/// A 400 x 300 row with n relative children, joined inside its update
/// bracket and laid out once, is freed; making and laying out are left out.
/// The children go from the last back, each leaving the row's node.
void BM_FreeWideLayout(benchmark::State& state) {
  TUnitsScope units(kUnits);
  TSilentPresentations presentations;
  const int64_t count = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    Owned<TovLayout> root = Make<TovLayout>(nullptr);
    root->Size()->SetSizeF(400, 300);
    root->BeginUpdate();
    for (int64_t i = 0; i < count; ++i) {
      TovControl* const child = Make<TovControl>(nullptr).release();
      child->SetPositionMode(TovPositionMode::Relative);
      child->Size()->SetSizeF(20, 10);
      child->SetParent(root.get());
    }
    root->EndUpdate();
    state.ResumeTiming();
    root.reset();
  }
  Report(state, count);
}
BENCHMARK(BM_FreeWideLayout)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
