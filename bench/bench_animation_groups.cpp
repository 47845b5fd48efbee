// Animation groups of 1,000, 10,000 and 100,000 nested animations: made and
// filled, then run once, all together or one after another, each nested pass
// ended by its platform in list order. Every start, finish and question of
// whether the group is still active should find its animation without
// searching the list, so every such search shows here as a quadratic term;
// the goal is at most about 14 times the time for ten times the animations.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/bench_main.h"
#include "foundation/main_queue.h"
#include "ui/animations.h"

namespace {

using namespace ovr;

/// The global executor, worked off on the main thread when the benchmark
/// says, in place of the one start-up made.
class TPumpedExecutor : public TovAsyncExecutor {
 public:
  using TovAsyncExecutor::ProcessTasks;
};

/// An animation whose platform pass runs until the benchmark ends it.
class TPlatformAnimation : public TovAnimation {
  OVR_CLASS(TPlatformAnimation)

 public:
  using TovAnimation::TovAnimation;
  bool IsActive() const override { return TovAnimation::IsActive() || FRunning; }
  void EndPass() {
    FRunning = false;
    DoFinishPass();
  }

 protected:
  void DoStart() override { FRunning = true; }
  void DoStop() override { FRunning = false; }

 private:
  bool FRunning = false;
};

class TExecutorScope {
 public:
  TExecutorScope() {
    Owned<TPumpedExecutor> executor = Make<TPumpedExecutor>();
    Executor = executor.get();
    FPrevious = ExchangeGlobalAsyncExecutor(std::move(executor));
  }
  ~TExecutorScope() {
    Pump();
    ExchangeGlobalAsyncExecutor(std::move(FPrevious));
  }
  void Pump() {
    do Executor->ProcessTasks();
    while (TMainQueue::Process());
  }
  TPumpedExecutor* Executor;

 private:
  Owned<TovAsyncExecutor> FPrevious;
};

/// A group of n animations; the first starts with the group, the others too
/// (`together`) or each when the one before it ends.
void RunGroup(benchmark::State& state, bool together) {
  const auto n = static_cast<size_t>(state.range(0));
  TExecutorScope executor;
  for (auto _ : state) {
    Owned<TovAnimationGroup> group = Make<TovAnimationGroup>(nullptr);
    std::vector<TPlatformAnimation*> nested;
    nested.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      Owned<TPlatformAnimation> animation = Make<TPlatformAnimation>(nullptr);
      if (!together && i > 0) animation->SetRunOrder(TovAnimationRunOrder::AfterPrevious);
      nested.push_back(animation.get());
      group->Add(animation.release());
    }
    group->Start();
    executor.Pump();
    for (TPlatformAnimation* animation : nested) {
      animation->EndPass();
      if (!together) executor.Pump();
    }
    executor.Pump();
    if (group->IsActive()) state.SkipWithError("the group did not finish");
  }
  kestrin::bench::ReportItems(state, state.range(0));
}

void BM_GroupRunTogether(benchmark::State& state) {
  RunGroup(state, true);
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_GroupRunTogether);

void BM_GroupRunOneAfterAnother(benchmark::State& state) {
  RunGroup(state, false);
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_GroupRunOneAfterAnother);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
