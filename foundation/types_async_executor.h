// The asynchronous executor (unit OVR.Types.AsyncExecutor): procedures run on
// the main thread after a delay, each of which can be cancelled until it has
// run.
//
// A worker thread keeps a table of tasks keyed by GUID, sleeps until the
// earliest is due or the table changes, and hands each due task to the main
// thread's queue, in the order of due times (then of scheduling). The tasks
// not yet handed over are also kept ordered by due time, so that a pass of
// the worker looks only at those it starts and the next one; the procedures themselves run only on
// the main thread, in `TMainQueue::Process`. The table's lock is the framework's one lock of its
// own, and it is always taken before the main queue's, never after.
//
// Time is a 64-bit monotonic millisecond count, so no task fires early when
// the 32-bit `ExecuteTime` wraps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "foundation/guid.h"
#include "foundation/guid_table.h"
#include "foundation/liveness.h"
#include "foundation/object.h"

namespace ovr {

/// Raised (`EovException`) by `Execute` once termination has been requested:
/// the table is being emptied for good, and a task added now would outlive it.
inline constexpr const char* SAsyncExecutorTerminated =
    "The asynchronous executor is terminated and takes no more tasks";

class TovAsyncExecutor : public TObject {
  OVR_CLASS(TovAsyncExecutor)
 public:
  using TProc = std::function<void()>;

  /// The wait of `ProcessTasks` when no task is pending: without limit.
  static constexpr uint32_t INFINITE = 0xFFFFFFFF;

  /// One delayed procedure. Owned by the executor's table: removing the entry
  /// frees the task, and a task that was handed to the main queue withdraws
  /// its pending run when freed, so a cancelled task never runs.
  class TovTask : public TObject {
    OVR_CLASS(TovTask)
   public:
    /// `executeTime` is the due time on the executor's clock.
    TovTask(TovAsyncExecutor* owner, const TGUID& id, TProc proc, uint64_t executeTime);
    ~TovTask() override;

    /// The key that `Execute` gave.
    const TGUID& Id() const noexcept { return FId; }
    /// The task has been handed to the main thread.
    bool IsStarted() const noexcept { return FIsStarted.load(std::memory_order_relaxed); }
    /// The due time's low 32 bits, as the system's millisecond tick counter reads.
    uint32_t ExecuteTime() const noexcept { return static_cast<uint32_t>(FExecuteTime); }

    /// Worker thread, under the table's lock: queues `Run` on the main
    /// thread, tagged with this task alone. A second call does nothing.
    void Start();
    /// Main thread: calls the procedure unless the executor is terminated,
    /// then, in every case, removes the task from the table, which frees it.
    /// An exception of the procedure propagates to the queue's processing.
    void Run();

   private:
    friend class TovAsyncExecutor;
    /// Due time, then order of scheduling, to the tasks not yet started.
    using TDue = std::map<std::pair<uint64_t, uint64_t>, TovTask*>;

    TovAsyncExecutor* FOwner;  ///< not owned
    TGUID FId;
    TProc FProc;
    uint64_t FExecuteTime;
    uint64_t FSequence = 0;  ///< order of scheduling, among tasks due at once
    /// The task's entry in the executor's order, valid while `FWaiting`, so
    /// that a task leaves the order without a search.
    TDue::iterator FDuePlace;
    std::atomic<bool> FIsStarted{false};
    bool FWaiting = false;  ///< in the executor's order: not yet taken by the worker
  };

  /// The worker starts in `AfterConstruction`, so make it with `Make`.
  TovAsyncExecutor();
  /// Stops a worker that `BeforeDestruction` did not stop, and frees the tasks
  /// left without running them.
  ~TovAsyncExecutor() override;
  void AfterConstruction() override;
  /// Requests termination, which cancels every task, and waits for the worker.
  void BeforeDestruction() noexcept override;

  /// Runs `proc` on the main thread once `delay` milliseconds have passed;
  /// returns the task's key. Wakes the worker only when the task is due
  /// before the worker planned to look again. A null `proc` schedules nothing and gives the
  /// empty GUID. After `Terminate` (so also from the destructor of a task's
  /// capture while the executor is freed) raises `EovException`
  /// `SAsyncExecutorTerminated` and changes nothing. Main thread.
  TGUID Execute(uint32_t delay, TProc proc);
  /// `Execute` without delay: at the main thread's next processing of its queue.
  TGUID Execute(TProc proc);
  /// Removes the task, also one already handed to the main thread; answers
  /// whether there was one. The worker is not woken: it finds out when it
  /// wakes for the earliest task it knew of. Main thread.
  bool Cancel(const TGUID& id);
  /// Removes every task. Main thread.
  void CancelAll();
  /// The task is pending: neither run nor cancelled. False for the empty GUID.
  bool Contain(const TGUID& id);

  /// Requests the worker to end; cancels every task. A second call does nothing.
  void Terminate();
  bool Terminated() const noexcept { return FTerminated.load(); }

 protected:
  /// Milliseconds of the monotonic clock. Both threads read it.
  virtual uint64_t TickCount64() const;
  /// Called once when termination is requested: cancels every task, which
  /// also wakes the worker.
  virtual void TerminatedSet();
  /// One pass of the worker: starts every due task and answers how long to
  /// sleep, in milliseconds: until the earliest pending task is due, 0 when
  /// termination was requested, `INFINITE` with nothing pending.
  virtual uint32_t ProcessTasks();
  /// Removes the task, freeing it outside the lock; answers whether it was there.
  bool RemoveTask(const TGUID& id);

 private:
  /// A manual-reset event that wakes the worker.
  class TEvent {
   public:
    void Set();
    void Reset();
    /// Waits until set, `stop` is true or `milliseconds` have passed
    /// (`INFINITE`: no limit). `stop` is looked at under the event's lock, so
    /// a reset by any pass after termination cannot send the worker to sleep.
    void WaitFor(uint32_t milliseconds, const std::atomic<bool>& stop);

   private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FSignalled = false;
  };

  /// Flat: no allocation per task beside the task, and a lookup reads the
  /// table's array and the task.
  using TTable = TGuidTable<TovTask>;
  using TDue = TovTask::TDue;

  void WorkerBody() noexcept;
  void StopWorker() noexcept;

  std::mutex FLock;  ///< guards `FItems`, `FDue` and `FNextSequence`
  TTable FItems;
  /// The tasks of `FItems` not yet started, earliest first; not owning.
  TDue FDue;
  uint64_t FNextSequence = 0;
  /// When the worker will look again at the latest: what its last pass
  /// planned (the maximum for never), or the due time of a task that has
  /// woken it since; 0 until a pass has planned, so that scheduling wakes it.
  uint64_t FPlannedWake = 0;
  TEvent FWait;
  std::atomic<bool> FTerminated{false};
  /// A task's run checks it after its procedure, which may have freed the executor.
  TLiveness FLiveness;
  std::thread FThread;
};

}  // namespace ovr
