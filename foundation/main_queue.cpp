#include "foundation/main_queue.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "foundation/types.h"

namespace ovr {
namespace {

struct TItem {
  TMainQueue::TProc Proc;
  const void* Tag;
  uint64_t Sequence;  ///< order of queuing; `Process` runs only those older than its call
};

struct TQueueState {
  std::mutex Lock;
  std::condition_variable Queued;
  std::deque<TItem> Items;
  uint64_t NextSequence = 0;
  /// A shut-down is discarding the items: nothing may be added.
  bool Closed = false;
};

TQueueState& State() {
  static TQueueState state;
  return state;
}

void Append(TMainQueue::TProc proc, const void* tag) {
  TQueueState& state = State();
  bool closed;
  {
    std::lock_guard lock(state.Lock);
    closed = state.Closed;
    if (!closed) state.Items.push_back({std::move(proc), tag, state.NextSequence++});
  }
  // Raised outside the lock; a refused `proc` is destroyed outside it too.
  if (closed) throw EovException(SMainQueueShuttingDown);
  state.Queued.notify_all();
}

void DiscardAll() {
  TQueueState& state = State();
  std::deque<TItem> discarded;
  {
    std::lock_guard lock(state.Lock);
    state.Closed = true;
    discarded.swap(state.Items);
  }
  // Destroyed outside the lock: a closure's captures may try to queue again,
  // which the closed queue refuses, so nothing outlives the shut-down.
  discarded.clear();
  std::lock_guard lock(state.Lock);
  state.Closed = false;
}

}  // namespace

bool TMainQueue::IsMainThread() noexcept {
  return gettid() == getpid();
}

void TMainQueue::Queue(TProc proc, const void* tag) {
  if (!proc) return;
  if (IsMainThread()) {
    proc();
    return;
  }
  Append(std::move(proc), tag);
}

void TMainQueue::ForceQueue(TProc proc, const void* tag) {
  if (!proc) return;
  Append(std::move(proc), tag);
}

void TMainQueue::RemoveQueued(const void* tag) {
  if (!tag) return;
  std::vector<TItem> removed;
  {
    TQueueState& state = State();
    std::lock_guard lock(state.Lock);
    for (auto it = state.Items.begin(); it != state.Items.end();) {
      if (it->Tag == tag) {
        removed.push_back(std::move(*it));
        it = state.Items.erase(it);
      } else {
        ++it;
      }
    }
  }
}

bool TMainQueue::Process() {
  TQueueState& state = State();
  uint64_t limit;
  {
    std::lock_guard lock(state.Lock);
    limit = state.NextSequence;
  }
  // One item at a time, so that a procedure can withdraw a later one of this
  // same pass, and an exception leaves the rest queued.
  bool ran = false;
  for (;;) {
    TProc proc;
    {
      std::lock_guard lock(state.Lock);
      if (state.Items.empty() || state.Items.front().Sequence >= limit) break;
      proc = std::move(state.Items.front().Proc);
      state.Items.pop_front();
    }
    ran = true;
    proc();
  }
  return ran;
}

bool TMainQueue::WaitForQueued(std::chrono::milliseconds timeout, size_t count) {
  TQueueState& state = State();
  std::unique_lock lock(state.Lock);
  return state.Queued.wait_for(lock, timeout,
                               [&state, count] { return state.Items.size() >= count; });
}

size_t TMainQueue::Count() {
  TQueueState& state = State();
  std::lock_guard lock(state.Lock);
  return state.Items.size();
}

const TUnitEntry MainQueueUnit = {"OVR.MainQueue", nullptr, DiscardAll};

}  // namespace ovr
