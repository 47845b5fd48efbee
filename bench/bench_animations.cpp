// One control's animation manager with 1,000, 10,000 and 100,000 named
// animations: filed, looked up and freed with the manager; removed by name;
// renamed; replaced by as many under the same names; removed one by one
// while a walk over them is open; started, then all cancelled. Every search
// of the manager's animations (or of the control's) per animation shows here
// as a quadratic term; the goal is at most about 14 times the time for ten
// times the animations.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "bench/support/bench_main.h"
#include "foundation/classes.h"
#include "foundation/main_queue.h"
#include "foundation/startup.h"
#include "ui/animations.h"

namespace {

using namespace ovr;
using kestrin::bench::ReportItems;

std::string NameOf(size_t i) {
  return "fade" + std::to_string(i);
}

/// A control with its manager, as a control keeps one. Groups need no
/// animation service, so they stand for the concrete animations.
struct TAnimatedControl {
  TAnimatedControl() : Manager(Make<TovAnimationManager>(Control.get())) {}
  ~TAnimatedControl() {
    Manager.reset();
    TovAnimation::ControlGoing(Control.get());
  }

  /// n animations named by `NameOf`, filed in that order.
  void AddNamed(size_t n, int32_t delay = 0) {
    for (size_t i = 0; i < n; ++i) AddNamed(NameOf(i), delay);
  }
  TovAnimation* AddNamed(const std::string& name, int32_t delay = 0) {
    Owned<TovAnimationGroup> animation = Manager->CreateGroupAnimation();
    animation->SetName(name);
    animation->SetDelay(delay);
    return Manager->Add(animation.release());
  }

  Owned<TComponent> Control = Make<TComponent>(nullptr);
  Owned<TovAnimationManager> Manager;
};

/// Runs the autorelease pool's frees.
void Drain() {
  while (TMainQueue::Process()) {
  }
}

/// n named animations filed, each looked up by name, then the manager freed with them.
void BM_AddedFoundFreed(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    TAnimatedControl control;
    control.AddNamed(n);
    for (size_t i = 0; i < n; ++i)
      if (control.Manager->GetAnimation(NameOf(i))->Name() != NameOf(i))
        state.SkipWithError("a name found another animation");
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_AddedFoundFreed);

/// n named animations removed by name, and freed by the autorelease pool.
void BM_RemovedByName(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<TAnimatedControl> control(std::in_place);
    control->AddNamed(n);
    state.ResumeTiming();
    for (size_t i = 0; i < n; ++i) control->Manager->Remove(NameOf(i));
    Drain();
    if (control->Manager->Count() != 0) state.SkipWithError("an animation stayed");
    // The manager is freed outside the time.
    state.PauseTiming();
    control.reset();
    state.ResumeTiming();
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_RemovedByName);

/// n named animations each renamed, so that the manager files it again.
void BM_Renamed(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<TAnimatedControl> control(std::in_place);
    control->AddNamed(n);
    state.ResumeTiming();
    for (TovAnimation* animation : control->Manager->GetAllAnimations())
      animation->SetName(animation->Name() + "r");
    if (!control->Manager->GetAnimation(NameOf(0) + "r")) state.SkipWithError("not filed again");
    state.PauseTiming();
    control.reset();
    state.ResumeTiming();
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_Renamed);

/// n named animations replaced by n new ones under the same names.
void BM_ReplacedUnderTheirNames(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<TAnimatedControl> control(std::in_place);
    control->AddNamed(n);
    state.ResumeTiming();
    control->AddNamed(n);
    Drain();
    if (control->Manager->Count() != static_cast<int32_t>(n))
      state.SkipWithError("a name holds two animations");
    // The manager is freed outside the time.
    state.PauseTiming();
    control.reset();
    state.ResumeTiming();
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_ReplacedUnderTheirNames);

/// A walk over n animations that removes each one it meets, while a second
/// walk stays open.
void BM_RemovedDuringWalks(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<TAnimatedControl> control(std::in_place);
    control->AddNamed(n);
    state.ResumeTiming();
    TovAnimationManager::TEnumerator open = control->Manager->GetEnumerator();
    for (TovAnimation* animation : *control->Manager) control->Manager->Remove(animation);
    Drain();
    if (!(open == std::default_sentinel)) state.SkipWithError("the open walk met a removed one");
    // The manager is freed outside the time.
    state.PauseTiming();
    control.reset();
    state.ResumeTiming();
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_RemovedDuringWalks);

/// n named animations started (each waiting an hour in the executor), then
/// all cancelled by the manager.
void BM_StartedThenCancelled(benchmark::State& state) {
  static const TUnitEntry kUnits[] = {AnimationUnit};
  const TUnitsScope units(kUnits);
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<TAnimatedControl> control(std::in_place);
    control->AddNamed(n, 3'600'000);
    state.ResumeTiming();
    for (TovAnimation* animation : *control->Manager) animation->Start();
    if (!control->Manager->HasActiveAnimation()) state.SkipWithError("nothing started");
    control->Manager->CancelAll();
    if (control->Manager->HasActiveAnimation()) state.SkipWithError("one runs on");
    // The manager is freed outside the time.
    state.PauseTiming();
    control.reset();
    state.ResumeTiming();
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_StartedThenCancelled);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
