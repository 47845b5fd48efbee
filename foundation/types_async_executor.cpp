#include "foundation/types_async_executor.h"

#include <algorithm>
#include <chrono>

#include "foundation/main_queue.h"
#include "foundation/types.h"

namespace ovr {

// --- Tasks -------------------------------------------------------------------

TovAsyncExecutor::TovTask::TovTask(TovAsyncExecutor* owner, const TGUID& id, TProc proc,
                                   uint64_t executeTime)
    : FOwner(owner), FId(id), FProc(std::move(proc)), FExecuteTime(executeTime) {}

TovAsyncExecutor::TovTask::~TovTask() {
  // The tag is this task's own: withdrawing it leaves every other task's run queued.
  if (IsStarted()) TMainQueue::RemoveQueued(this);
}

void TovAsyncExecutor::TovTask::Start() {
  if (FIsStarted.exchange(true)) return;
  TMainQueue::ForceQueue([this] { Run(); }, this);
}

void TovAsyncExecutor::TovTask::Run() {
  // The procedure may cancel this very task (an animation stopped inside its
  // own start), which frees this object, or may even free the executor. So
  // everything needed afterwards is taken out first, and the executor is
  // reached afterwards only while it is alive.
  TovAsyncExecutor* const owner = FOwner;
  const TGUID id = FId;
  const TProc proc = std::move(FProc);
  const TLivenessGuard ownerAlive(owner->FLiveness);
  const auto remove = [&] {
    if (ownerAlive.Alive()) owner->RemoveTask(id);
  };
  try {
    if (!owner->Terminated()) proc();
  } catch (...) {
    remove();
    throw;
  }
  remove();
}

// --- The wake-up event -------------------------------------------------------

void TovAsyncExecutor::TEvent::Set() {
  {
    std::lock_guard lock(FLock);
    FSignalled = true;
  }
  FChanged.notify_all();
}

void TovAsyncExecutor::TEvent::Reset() {
  std::lock_guard lock(FLock);
  FSignalled = false;
}

void TovAsyncExecutor::TEvent::WaitFor(uint32_t milliseconds, const std::atomic<bool>& stop) {
  std::unique_lock lock(FLock);
  const auto signalled = [this, &stop] { return FSignalled || stop.load(); };
  if (milliseconds == INFINITE)
    FChanged.wait(lock, signalled);
  else
    FChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), signalled);
}

// --- The executor ------------------------------------------------------------

TovAsyncExecutor::TovAsyncExecutor() = default;

TovAsyncExecutor::~TovAsyncExecutor() {
  StopWorker();
}

void TovAsyncExecutor::AfterConstruction() {
  TObject::AfterConstruction();
  // Started only now, so that the worker never calls a virtual of a class
  // that is still being constructed.
  FThread = std::thread([this] { WorkerBody(); });
}

void TovAsyncExecutor::BeforeDestruction() noexcept {
  // Stopped while the whole object still exists: the worker calls virtuals.
  StopWorker();
  TObject::BeforeDestruction();
}

void TovAsyncExecutor::StopWorker() noexcept {
  // Also without a worker: the table is emptied, and closed to new tasks,
  // before its own destruction runs the captures' destructors.
  Terminate();
  if (FThread.joinable()) FThread.join();
}

TGUID TovAsyncExecutor::Execute(uint32_t delay, TProc proc) {
  if (!proc) return {};
  // Termination empties the table for good: a task added afterwards (a
  // capture's destructor run by that emptying, or by the table's own
  // destruction) would change the table while it is destroyed, or outlive it.
  if (Terminated()) throw EovException(SAsyncExecutorTerminated);
  const uint64_t executeTime = TickCount64() + delay;
  TGUID id;
  bool wake;
  {
    std::lock_guard lock(FLock);
    do id = TGUID::NewGuid();
    while (FItems.Contains(id));
    Owned<TovTask> task = Make<TovTask>(this, id, std::move(proc), executeTime);
    task->FSequence = FNextSequence++;
    TovTask* const added = task.get();
    const auto due = FDue.emplace(TDue::key_type{executeTime, added->FSequence}, added).first;
    try {
      FItems.Insert(task);
    } catch (...) {
      FDue.erase(due);
      throw;
    }
    added->FDuePlace = due;
    added->FWaiting = true;
    // A later task is found by the pass already planned: waking the worker
    // for each of many tasks would cost a thread switch apiece. Once woken,
    // the worker looks at once, so the tasks due no earlier that follow
    // before its pass need not wake it again.
    wake = executeTime < FPlannedWake;
    if (wake) FPlannedWake = executeTime;
  }
  if (wake) FWait.Set();
  return id;
}

TGUID TovAsyncExecutor::Execute(TProc proc) {
  return Execute(0, std::move(proc));
}

bool TovAsyncExecutor::Cancel(const TGUID& id) {
  // No wake-up: a task gone leaves the worker's plan at worst a little early.
  return RemoveTask(id);
}

void TovAsyncExecutor::CancelAll() {
  TTable cancelled;
  {
    std::lock_guard lock(FLock);
    cancelled.Swap(FItems);
    FDue.clear();
  }
  FWait.Set();
  // `cancelled` frees the tasks here, outside the lock: a procedure's
  // captures may call back into the executor as they are destroyed.
}

bool TovAsyncExecutor::Contain(const TGUID& id) {
  if (id.IsEmpty()) return false;
  std::lock_guard lock(FLock);
  return FItems.Contains(id);
}

bool TovAsyncExecutor::RemoveTask(const TGUID& id) {
  Owned<TovTask> removed;
  {
    std::lock_guard lock(FLock);
    removed = FItems.Extract(id);
    if (!removed) return false;
    if (removed->FWaiting) FDue.erase(removed->FDuePlace);
  }
  // Freed outside the lock, as in `CancelAll`. Out of the table, the task can
  // no longer be started, so withdrawing its run now is enough.
  return true;
}

void TovAsyncExecutor::Terminate() {
  if (FTerminated.exchange(true)) return;
  TerminatedSet();
}

uint64_t TovAsyncExecutor::TickCount64() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TovAsyncExecutor::TerminatedSet() {
  CancelAll();
}

uint32_t TovAsyncExecutor::ProcessTasks() {
  std::lock_guard lock(FLock);
  const uint64_t now = TickCount64();
  // The due tasks leave the order before they start: a start that fails
  // (the queue shutting down) leaves the task pending in the table, never
  // started twice.
  while (!FDue.empty() && FDue.begin()->first.first <= now) {
    TovTask* const task = FDue.begin()->second;
    task->FWaiting = false;
    FDue.erase(FDue.begin());
    task->Start();
  }
  // The longest finite wait is one below `INFINITE`, which would never end.
  uint32_t wait = INFINITE;
  FPlannedWake = UINT64_MAX;
  if (!FDue.empty()) {
    wait = static_cast<uint32_t>(std::min<uint64_t>(FDue.begin()->first.first - now, INFINITE - 1));
    FPlannedWake = now + wait;
  }
  FWait.Reset();
  // A termination requested after the worker last looked has already set the
  // event, and the reset above has just lost it: the worker must not sleep.
  if (Terminated()) return 0;
  return wait;
}

void TovAsyncExecutor::WorkerBody() noexcept {
  try {
    while (!Terminated()) FWait.WaitFor(ProcessTasks(), FTerminated);
  } catch (...) {
    // An exception must not leave a thread: the process would end. Only
    // running out of memory while queuing can raise here; the worker then
    // ends, as the run time's threads do, and the pending tasks stay pending.
  }
}

}  // namespace ovr
