// The asynchronous executor and the main queue with 1,000, 10,000 and 100,000
// tasks: tasks due at once, handed over and run; handed over and then
// cancelled; and tasks an hour away, each of which wakes the worker. Every
// walk over the whole queue or the whole task table per task shows here as a
// quadratic term; the goal is at most about 14 times the time for ten times
// the tasks.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/bench_main.h"
#include "foundation/main_queue.h"
#include "foundation/types_async_executor.h"

namespace {

using namespace ovr;

using kestrin::bench::ReportItems;

/// Waits until the worker has handed every one of `count` due tasks over.
void AwaitHandedOver(size_t count) {
  while (!TMainQueue::WaitForQueued(std::chrono::milliseconds(100), count)) {
  }
}

/// n tasks without delay, handed over by the worker and run by one `Process`.
void BM_ExecuteThenProcess(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
    size_t ran = 0;
    for (size_t i = 0; i < n; ++i) executor->Execute([&ran] { ++ran; });
    AwaitHandedOver(n);
    TMainQueue::Process();
    if (ran != n) state.SkipWithError("not every task ran");
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_ExecuteThenProcess);

/// n tasks handed over to the main queue, then each cancelled before it ran.
void BM_HandedOverThenCancelled(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
    std::vector<TGUID> ids;
    ids.reserve(n);
    for (size_t i = 0; i < n; ++i) ids.push_back(executor->Execute([] {}));
    AwaitHandedOver(n);
    for (const TGUID& id : ids) executor->Cancel(id);
    if (TMainQueue::Count() != 0) state.SkipWithError("a cancelled run stayed queued");
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_HandedOverThenCancelled);

/// n tasks an hour away, each waking the worker, then each cancelled.
void BM_ExecuteLaterThenCancel(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
    std::vector<TGUID> ids;
    ids.reserve(n);
    for (size_t i = 0; i < n; ++i) ids.push_back(executor->Execute(3'600'000, [] {}));
    for (const TGUID& id : ids) executor->Cancel(id);
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_ExecuteLaterThenCancel);

/// n procedures queued with tags of their own, every other one withdrawn by
/// its tag, the rest run.
void BM_QueueWithdrawAndProcess(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<char> tags(n);
  for (auto _ : state) {
    size_t ran = 0;
    for (size_t i = 0; i < n; ++i) TMainQueue::ForceQueue([&ran] { ++ran; }, &tags[i]);
    for (size_t i = 0; i < n; i += 2) TMainQueue::RemoveQueued(&tags[i]);
    TMainQueue::Process();
    if (ran != n / 2) state.SkipWithError("withdrawn procedures ran");
  }
  ReportItems(state, state.range(0));
}
KESTRIN_BENCHMARK_THREE_SIZES(BM_QueueWithdrawAndProcess);

}  // namespace

int main(int argc, char** argv) {
  return kestrin::bench::RunBenchmarks(argc, argv);
}
