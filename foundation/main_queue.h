// The main thread's queue of procedures.
//
// Work that must happen on the main thread (executor tasks handed over by the
// worker, deferred frees, coalesced relayouts) waits here until the main
// thread calls `Process`. There is no message loop: whoever owns the main
// thread decides when queued work runs.
//
// The queue's lock is always the last one taken: it is never held while a
// procedure runs or is destroyed, so a procedure may queue, withdraw and take
// other locks, and a caller holding a lock of its own (the executor's task
// table) may queue and withdraw.
#pragma once

#include <chrono>
#include <functional>

#include "foundation/startup.h"

namespace ovr {

/// Raised (`EovException`) by `Queue` and `ForceQueue` while the queue is
/// being shut down: what is posted then would outlive the shut-down.
inline constexpr const char* SMainQueueShuttingDown =
    "The main queue is being shut down and takes no more procedures";

class TMainQueue {
 public:
  using TProc = std::function<void()>;

  TMainQueue() = delete;

  /// The calling thread is the process's initial thread.
  static bool IsMainThread() noexcept;

  /// Runs `proc` on the main thread: at once when the caller is the main
  /// thread, otherwise at the main thread's next `Process`. Callable from any
  /// thread. `tag` lets `RemoveQueued` withdraw it; nullptr means untagged.
  /// A null `proc` is ignored. A procedure that would wait while the queue is
  /// being shut down (posted by the destructor of one that the shut-down
  /// discards) raises `EovException` `SMainQueueShuttingDown`; it is not queued.
  static void Queue(TProc proc, const void* tag = nullptr);
  /// Like `Queue`, but always queued, also from the main thread, so that it
  /// never runs inside the current call; refused in the same way.
  static void ForceQueue(TProc proc, const void* tag = nullptr);
  /// Withdraws every queued procedure with this tag, also one that is due in
  /// the `Process` now running. A null tag withdraws nothing.
  static void RemoveQueued(const void* tag);

  /// Runs, on the calling thread, the procedures that were queued when it was
  /// called, in queue order; procedures queued meanwhile wait for the next
  /// call. When one raises, the rest stay queued and the exception
  /// propagates. Returns whether anything ran.
  static bool Process();
  /// Waits until at least `count` procedures are queued or `timeout` has
  /// passed; returns whether they are.
  static bool WaitForQueued(std::chrono::milliseconds timeout, size_t count = 1);
  /// How many procedures are queued.
  static size_t Count();
};

/// Shut-down discards what is still queued, so that no procedure outlives the
/// units whose objects it refers to. The queue is closed while it does so;
/// the next start-up finds it empty and open.
extern const TUnitEntry MainQueueUnit;

}  // namespace ovr
