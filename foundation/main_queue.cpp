#include "foundation/main_queue.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "foundation/types.h"

namespace ovr {
namespace {

struct TItem {
  TMainQueue::TProc Proc;
  const void* Tag;
  uint64_t Sequence;  ///< order of queuing; `Process` runs only those older than its call
  bool Withdrawn;     ///< left in place so that positions follow from sequences
};

/// The queued sequences of one tag, oldest first: items leave a tag's list
/// only from its front (as `Process` runs them) or all at once (withdrawn).
/// Most tags have one item queued at a time (each executor task has a tag of
/// its own), so the oldest is kept in place and only the others in a list:
/// a tagged item then costs no allocation beyond the tag's entry.
struct TTagged {
  uint64_t Oldest = 0;
  std::vector<uint64_t> Later;  ///< from `Head` on
  size_t Head = 0;

  /// Drops the oldest; answers whether none is left. A tag that always has
  /// one queued (a pass queued again while one waits) keeps its list short.
  bool Pop() noexcept {
    if (Head == Later.size()) return true;
    Oldest = Later[Head++];
    if (Head == Later.size()) {
      Later.clear();
      Head = 0;
    } else if (Head >= 32 && Head * 2 >= Later.size()) {
      Later.erase(Later.begin(), Later.begin() + static_cast<ptrdiff_t>(Head));
      Head = 0;
    }
    return false;
  }
};

// Withdrawing by tag must not search the queue: an executor's every task has
// a tag of its own and withdraws it as it runs or is cancelled. Withdrawn
// items stay where they are, marked, until they reach the front; so the items
// are always the consecutive sequences from the front's on, and an item is
// found from its sequence alone.
struct TQueueState {
  std::mutex Lock;
  std::condition_variable Queued;
  std::deque<TItem> Items;  ///< consecutive sequences, withdrawn ones included
  /// Tags are addresses that the program chose, not outside text.
  std::unordered_map<const void*, TTagged> Tagged;
  size_t Live = 0;  ///< items not withdrawn
  uint64_t NextSequence = 0;
  /// A shut-down is discarding the items: nothing may be added.
  bool Closed = false;

  TItem& At(uint64_t sequence) { return Items[sequence - Items.front().Sequence]; }

  /// Drops the withdrawn items at the front, and all of them once nothing
  /// live is left, so that they never pile up behind an idle queue.
  void DropWithdrawnFront() {
    if (Live == 0) {
      Items.clear();
      return;
    }
    while (!Items.empty() && Items.front().Withdrawn) Items.pop_front();
  }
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
    if (!closed) {
      const uint64_t sequence = state.NextSequence;
      state.Items.push_back({std::move(proc), tag, sequence, false});
      if (tag) {
        try {
          const auto [tagged, first] = state.Tagged.try_emplace(tag);
          if (first)
            tagged->second.Oldest = sequence;
          else
            tagged->second.Later.push_back(sequence);
        } catch (...) {
          proc = std::move(state.Items.back().Proc);
          state.Items.pop_back();
          throw;
        }
      }
      ++state.NextSequence;
      ++state.Live;
    }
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
    state.Tagged.clear();
    state.Live = 0;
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
  std::vector<TProc> removed;
  {
    TQueueState& state = State();
    std::lock_guard lock(state.Lock);
    const auto tagged = state.Tagged.find(tag);
    if (tagged == state.Tagged.end()) return;
    const TTagged& withdrawn = tagged->second;
    removed.reserve(1 + withdrawn.Later.size() - withdrawn.Head);
    const auto withdraw = [&state, &removed](uint64_t sequence) noexcept {
      TItem& item = state.At(sequence);
      removed.push_back(std::move(item.Proc));
      item.Withdrawn = true;
      --state.Live;
    };
    withdraw(withdrawn.Oldest);
    for (size_t i = withdrawn.Head; i < withdrawn.Later.size(); ++i) withdraw(withdrawn.Later[i]);
    state.Tagged.erase(tagged);
    state.DropWithdrawnFront();
  }
  // `removed` destroys the procedures here, outside the lock.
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
      state.DropWithdrawnFront();
      if (state.Items.empty() || state.Items.front().Sequence >= limit) break;
      TItem& front = state.Items.front();
      proc = std::move(front.Proc);
      if (front.Tag) {
        // The oldest item of its tag, since a tag's items leave in order.
        const auto tagged = state.Tagged.find(front.Tag);
        if (tagged->second.Pop()) state.Tagged.erase(tagged);
      }
      --state.Live;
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
  return state.Queued.wait_for(lock, timeout, [&state, count] { return state.Live >= count; });
}

size_t TMainQueue::Count() {
  TQueueState& state = State();
  std::lock_guard lock(state.Lock);
  return state.Live;
}

const TUnitEntry MainQueueUnit = {"OVR.MainQueue", nullptr, DiscardAll};

}  // namespace ovr
