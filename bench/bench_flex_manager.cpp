// Layout passes of the flex manager over trees of 100, 1,000 and 10,000
// controls: a column of rows, each row a container of nine items that grow,
// shrink and carry margins. Each benchmark ends with an O(N) fit; `_RMS` is
// how far the three sizes stray from linear growth.
//
// The controls here are the smallest that the manager can lay out: settings,
// a parent, children, and hooks that count their calls, so that the time is
// the manager's and Yoga's and not that of presentations.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_main.h"
#include "foundation/startup.h"
#include "ui/diagnostics.h"
#include "ui/flex_manager.h"

namespace {

using namespace ovr;

class TBenchControl : public TObject, public IOVRFlexControl {
  OVR_CLASS(TBenchControl)

 public:
  explicit TBenchControl(TBenchControl* parent) : FJoining(parent) {}
  ~TBenchControl() override {
    for (auto it = FChildren.rbegin(); it != FChildren.rend(); ++it) it->reset();
    if (TovFlexManager* manager = ExistingFlexManager()) manager->RemoveControl(this);
  }
  /// Joins the manager as a root, then its parent, as controls do.
  void AfterConstruction() override {
    FlexManager().AddControl(this);
    if (!FJoining) return;
    FParent = FJoining;
    FIndex = FParent->FlexChildCount();
    FParent->FChildren.emplace_back(this);
    FlexManager().SynchronizeTreeFor(this, false);
  }

  TovMargins Margins;
  TovControlAlignment Alignment;
  TovRelativePosition Anchors;
  TovConstraints Constraints;
  TovPositionMode PositionMode = TovPositionMode::Relative;
  int64_t Hooks = 0;

  TObject& FlexObject() noexcept override { return *this; }
  std::string FlexName() const override { return {}; }
  IOVRFlexControl* FlexParent() const noexcept override { return FParent; }
  int32_t FlexIndex() const noexcept override { return FIndex; }
  int32_t FlexChildCount() const noexcept override {
    return static_cast<int32_t>(FChildren.size());
  }
  IOVRFlexControl* FlexChild(int32_t index) const override {
    return FChildren[static_cast<size_t>(index)].get();
  }
  bool FlexCanRealign() const override { return false; }
  bool FlexVisible() const noexcept override { return true; }
  TObject* FlexTagObject() const noexcept override { return nullptr; }
  TovPositionMode FlexPositionMode() const noexcept override { return PositionMode; }
  bool FlexAlignWithMargins() const noexcept override { return true; }
  const TovMargins& FlexMargins() const noexcept override { return Margins; }
  const TovControlAlignment& FlexAlignment() const noexcept override { return Alignment; }
  const TovRelativePosition& FlexRelativePosition() const noexcept override { return Anchors; }
  const TovConstraints& FlexConstraints() const noexcept override { return Constraints; }
  TovSize& FlexSize() noexcept override { return FSize; }
  TovPosition& FlexPosition() noexcept override { return FPosition; }
  TovSizeDimensions FlexAutosize() const noexcept override { return {}; }
  TSizeF FlexMeasureSize(TovMeasuringSpecification, float, TovMeasuringSpecification,
                         float) override {
    return {};
  }
  TRectF FlexBounds() override {
    return {FPosition.X(), FPosition.Y(), FPosition.X() + FSize.Width(),
            FPosition.Y() + FSize.Height()};
  }
  void FlexSendBounds(const TRectF& bounds) override {
    benchmark::DoNotOptimize(bounds);
    ++Hooks;
  }
  void FlexResized() override { ++Hooks; }
  void FlexPositionChanged() override { ++Hooks; }
  void FlexChildBoundsChanged(IOVRFlexControl*) override { ++Hooks; }
  void FlexBoundsChanged() override { ++Hooks; }

  void SetSize(float width, float height) { FSize.SetSizeFWithoutChange(width, height); }

 private:
  TBenchControl* FJoining;
  TBenchControl* FParent = nullptr;
  int32_t FIndex = 0;
  std::vector<Owned<TBenchControl>> FChildren;
  TovSize FSize;
  TovPosition FPosition;
};

class TBenchContainer : public TBenchControl, public IOVRFlexContainer {
 public:
  TBenchContainer(TBenchControl* parent, TovFlexDirection direction) : TBenchControl(parent) {
    FAlignment.SetDirection(direction);
  }
  void SetChildrenAlignment(const TovChildrenAlignment* value) override {
    FAlignment.Assign(value);
  }
  TovChildrenAlignment* GetChildrenAlignment() override { return &FAlignment; }
  void SetPadding(const TovPadding* value) override { FPadding.Assign(value); }
  TovPadding* GetPadding() override { return &FPadding; }

 private:
  TovChildrenAlignment FAlignment;
  TovPadding FPadding;
};

constexpr int kItemsPerRow = 9;

/// A column of rows with about `controls` controls in all; every setting translated.
Owned<TBenchContainer> MakeTree(int64_t controls) {
  Owned<TBenchContainer> root = Make<TBenchContainer>(nullptr, TovFlexDirection::Column);
  root->PositionMode = TovPositionMode::Absolute;
  root->SetSize(1000, 100000);
  TovFlexManager& manager = FlexManager();
  manager.ApplyControlSettings(root.get(), false);
  for (int64_t made = 1; made < controls; made += kItemsPerRow + 1) {
    auto* row = Make<TBenchContainer>(root.get(), TovFlexDirection::Row).release();
    row->SetSize(1000, 20);
    row->Margins.SetBottom(2);
    manager.ApplyControlSettings(row, false);
    for (int i = 0; i < kItemsPerRow; ++i) {
      auto* item = Make<TBenchControl>(row).release();
      item->SetSize(40 + static_cast<float>(i), 16);
      item->Margins.SetLeft(1);
      item->Alignment.SetFlexGrow(static_cast<float>(i % 3));
      item->Alignment.SetFlexShrink(1);
      if (i == 4) item->Alignment.SetAlignSelf(TovAlignSelf::Center);
      manager.ApplyControlSettings(item, false);
    }
  }
  return root;
}

int64_t ControlsIn(const TBenchControl& control) {
  int64_t count = 1;
  for (int32_t i = 0; i < control.FlexChildCount(); ++i)
    count += ControlsIn(*static_cast<TBenchControl*>(control.FlexChild(i)));
  return count;
}

const TUnitEntry kFlexUnits[] = {DiagnosticsUnit, FlexManagerUnit};

void Report(benchmark::State& state, int64_t controls) {
  state.SetComplexityN(controls);
  state.SetItemsProcessed(state.iterations() * controls);
  state.counters["controls"] = static_cast<double>(controls);
}

/// Every control changes: the root's width alternates, so Yoga lays the whole
/// tree out again, every size is written back, and every hook runs.
void BM_LayoutPassAllChanged(benchmark::State& state) {
  TUnitsScope units(kFlexUnits);
  Owned<TBenchContainer> root = MakeTree(state.range(0));
  TovFlexManager& manager = FlexManager();
  manager.RecalculateLayout(root.get());
  float width = 1000;
  for (auto _ : state) {
    width = width == 1000 ? 900 : 1000;
    root->SetSize(width, 100000);
    manager.ApplyControlSettings(root.get(), false);
    manager.RecalculateLayout(root.get());
  }
  benchmark::DoNotOptimize(root->Hooks);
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
  TUnitsScope units(kFlexUnits);
  Owned<TBenchContainer> root = MakeTree(state.range(0));
  TovFlexManager& manager = FlexManager();
  manager.RecalculateLayout(root.get());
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

/// The tree is made (entries, nodes hung, settings translated), laid out
/// once and freed.
void BM_BuildLayOutAndFree(benchmark::State& state) {
  TUnitsScope units(kFlexUnits);
  int64_t controls = 0;
  for (auto _ : state) {
    Owned<TBenchContainer> root = MakeTree(state.range(0));
    FlexManager().RecalculateLayout(root.get());
    state.PauseTiming();
    controls = ControlsIn(*root);
    state.ResumeTiming();
  }
  Report(state, controls);
}
BENCHMARK(BM_BuildLayOutAndFree)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
