// One object watched by 1,000, 10,000 and 100,000 observers: they subscribe,
// hear one notification and leave, first to last and last to first. Each
// subscription, delivery and departure should find its observer without
// searching the others, so every search of the whole list shows here as a
// quadratic term; the goal is at most about 14 times the time for ten times
// the observers.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/bench_main.h"
#include "ui/controls_types.h"
#include "ui/types_observer.h"

namespace {

using namespace ovr;

using TObserver = IOVRNotificationObserver<TovNotificationType>;

class TCountingObserver : public TObserver {
 public:
  void OnNotification(TObject* sender, TovNotificationType type) override {
    (void)sender;
    (void)type;
    ++Heard;
  }
  int64_t Heard = 0;
};

/// n observers subscribe, one notification reaches them all, and they leave
/// in the order they came; then again, leaving last first.
void BM_ObserversSubscribeNotifyLeave(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<TCountingObserver> observers(n);
  for (auto _ : state) {
    TObject owner;
    Owned<TovObservable<TovNotificationType>> observable =
        Make<TovObservable<TovNotificationType>>(&owner);
    for (bool backwards : {false, true}) {
      for (TCountingObserver& observer : observers)
        observable->SubscribeOnNotification(&observer, TovNotificationType::ChildInserted);
      observable->Notify(TovNotificationType::ChildInserted);
      for (size_t i = 0; i < n; ++i)
        observable->UnsubscribeOnNotification(&observers[backwards ? n - 1 - i : i],
                                              TovNotificationType::ChildInserted);
    }
  }
  if (observers.back().Heard != static_cast<int64_t>(2 * state.iterations()))
    state.SkipWithError("an observer did not hear its notifications");
  kestrin::bench::ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_ObserversSubscribeNotifyLeave);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
