#include "foundation/types_async_executor.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>

#include "foundation/exceptions.h"
#include "foundation/main_queue.h"
#include "foundation/types.h"
#include "tests/support/main_queue_pump.h"
#include "tests/support/watchdog.h"

namespace ovr {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;
using test::TWatchdog;

constexpr uint32_t kHour = 3600000;

// Its clock stands still until a test moves it, so that due times are
// decided by the test, never by the machine's speed; a test may also run the
// worker's pass itself.
class TFrozenClockExecutor : public TovAsyncExecutor {
 public:
  using TovAsyncExecutor::ProcessTasks;
  std::atomic<uint64_t> Clock{1000};

 protected:
  uint64_t TickCount64() const override { return Clock.load(); }
};

// Every test starts and ends with an empty main queue.
class TovAsyncExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override { MainQueueUnit.Finalization(); }
  void TearDown() override { MainQueueUnit.Finalization(); }

  // A procedure that notes `text` and whether it ran on the main thread.
  TovAsyncExecutor::TProc Note(std::string text) {
    return [this, text] {
      FJournal += text;
      if (!TMainQueue::IsMainThread()) FJournal += "(off the main thread)";
    };
  }
  bool Noted(const std::string& text) const { return FJournal.find(text) != std::string::npos; }

  std::string FJournal;
};

TEST_F(TovAsyncExecutorTest, ProcedureWithoutDelayRunsAtTheNextProcessing) {
  const Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
  const TGUID id = executor->Execute(Note("ran"));
  EXPECT_FALSE(id.IsEmpty());
  EXPECT_TRUE(executor->Contain(id));
  EXPECT_EQ(FJournal, "");
  ASSERT_TRUE(PumpUntil([&] { return Noted("ran"); }));
  EXPECT_EQ(FJournal, "ran");
  EXPECT_FALSE(executor->Contain(id));
  EXPECT_NE(executor->Execute(Note("")), id);
}

TEST_F(TovAsyncExecutorTest, NullProcedureSchedulesNothing) {
  const Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
  EXPECT_TRUE(executor->Execute(nullptr).IsEmpty());
  EXPECT_TRUE(executor->Execute(5, nullptr).IsEmpty());
  EXPECT_FALSE(executor->Contain(TGUID()));
  EXPECT_FALSE(executor->Cancel(TGUID()));
  EXPECT_FALSE(executor->Cancel(TGUID::NewGuid()));
}

TEST_F(TovAsyncExecutorTest, CancelledTaskNeverRuns) {
  const Owned<TFrozenClockExecutor> executor = Make<TFrozenClockExecutor>();
  const TGUID cancelled = executor->Execute(500, Note("cancelled"));
  EXPECT_TRUE(executor->Cancel(cancelled));
  EXPECT_FALSE(executor->Cancel(cancelled));
  EXPECT_FALSE(executor->Contain(cancelled));
  executor->Clock += 1000;
  executor->Execute(Note("after"));
  ASSERT_TRUE(PumpUntil([&] { return Noted("after"); }));
  EXPECT_EQ(FJournal, "after");
}

TEST_F(TovAsyncExecutorTest, CancelOfAStartedTaskWithdrawsItsRun) {
  const Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
  const TGUID id = executor->Execute(Note("ran"));
  ASSERT_TRUE(TMainQueue::WaitForQueued(30s));
  EXPECT_TRUE(executor->Contain(id));
  EXPECT_TRUE(executor->Cancel(id));
  EXPECT_EQ(TMainQueue::Count(), 0u);
  EXPECT_FALSE(TMainQueue::Process());
  EXPECT_EQ(FJournal, "");
}

// A task's tag is its own: withdrawing one started task leaves the others
// queued, instead of stranding them in the table, never run.
TEST_F(TovAsyncExecutorTest, CancelWithdrawsOnlyItsOwnTasksRun) {
  const Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
  const TGUID first = executor->Execute(Note("first"));
  const TGUID second = executor->Execute(Note("second"));
  const TGUID third = executor->Execute(Note("third"));
  ASSERT_TRUE(TMainQueue::WaitForQueued(30s, 3));
  EXPECT_TRUE(executor->Cancel(second));
  EXPECT_EQ(TMainQueue::Count(), 2u);
  TMainQueue::Process();
  EXPECT_TRUE(Noted("first"));
  EXPECT_TRUE(Noted("third"));
  EXPECT_FALSE(Noted("second"));
  EXPECT_FALSE(executor->Contain(first));
  EXPECT_FALSE(executor->Contain(third));
}

TEST_F(TovAsyncExecutorTest, RaisingProcedureLeavesThePumpAndItsTask) {
  const Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
  const TGUID raising = executor->Execute([] { throw EArgumentException("task failed"); });
  ASSERT_TRUE(TMainQueue::WaitForQueued(30s));
  const TGUID later = executor->Execute(Note("later"));
  ASSERT_TRUE(TMainQueue::WaitForQueued(30s, 2));
  try {
    TMainQueue::Process();
    ADD_FAILURE() << "the procedure's exception must reach the pump";
  } catch (const EArgumentException& e) {
    EXPECT_EQ(e.Message(), "task failed");
  }
  EXPECT_FALSE(executor->Contain(raising));
  EXPECT_TRUE(executor->Contain(later));
  TMainQueue::Process();
  EXPECT_EQ(FJournal, "later");
  EXPECT_FALSE(executor->Contain(later));
}

TEST_F(TovAsyncExecutorTest, EarliestDueTaskDecidesTheWait) {
  const Owned<TFrozenClockExecutor> executor = Make<TFrozenClockExecutor>();
  EXPECT_EQ(executor->ProcessTasks(), TovAsyncExecutor::INFINITE);
  const TGUID late = executor->Execute(1000, Note("late"));
  const TGUID soon = executor->Execute(10, Note("soon"));
  EXPECT_EQ(executor->ProcessTasks(), 10u);
  executor->Clock += 10;
  EXPECT_EQ(executor->ProcessTasks(), 990u);
  // A started task no longer shortens the wait.
  EXPECT_EQ(executor->ProcessTasks(), 990u);
  ASSERT_TRUE(PumpUntil([&] { return Noted("soon"); }));
  EXPECT_EQ(FJournal, "soon");
  EXPECT_FALSE(executor->Contain(soon));
  EXPECT_TRUE(executor->Contain(late));
  executor->Clock += 989;
  EXPECT_EQ(executor->ProcessTasks(), 1u);
  executor->Clock += 1;
  EXPECT_EQ(executor->ProcessTasks(), TovAsyncExecutor::INFINITE);
  ASSERT_TRUE(PumpUntil([&] { return Noted("late"); }));
  EXPECT_FALSE(executor->Contain(late));
}

// The worker hands over what falls due in one pass earliest first, and in
// the order of scheduling among tasks due at once; a cancelled one, started
// or not, never runs and no longer decides the wait.
TEST_F(TovAsyncExecutorTest, TasksDueInOnePassRunInTheOrderOfTheirDueTimes) {
  const Owned<TFrozenClockExecutor> executor = Make<TFrozenClockExecutor>();
  executor->Execute(30, Note("c"));
  const TGUID cancelled = executor->Execute(5, Note("x"));
  executor->Execute(10, Note("a"));
  executor->Execute(10, Note("b"));
  const TGUID cancelledLater = executor->Execute(20, Note("y"));
  executor->Execute(50, Note("d"));
  const TGUID soonest = executor->Execute(1, Note("!"));
  EXPECT_TRUE(executor->Cancel(cancelled));
  EXPECT_EQ(executor->ProcessTasks(), 1u);
  executor->Clock += 40;
  EXPECT_EQ(executor->ProcessTasks(), 10u);
  EXPECT_TRUE(executor->Cancel(cancelledLater));
  EXPECT_TRUE(executor->Contain(soonest));
  EXPECT_TRUE(executor->Cancel(soonest));
  TMainQueue::Process();
  EXPECT_EQ(FJournal, "abc");
  executor->Clock += 10;
  EXPECT_EQ(executor->ProcessTasks(), TovAsyncExecutor::INFINITE);
  TMainQueue::Process();
  EXPECT_EQ(FJournal, "abcd");
}

// Counts the worker's passes on the real clock. Its first pass waits until
// the test has scheduled, so that the wake-up of that scheduling is spent by
// then and every later pass is one the worker chose to make.
class TCountingExecutor : public TovAsyncExecutor {
 public:
  std::latch Scheduled{1};
  std::latch FirstPassDone{1};
  std::atomic<int> Passes{0};

 protected:
  uint32_t ProcessTasks() override {
    const bool first = Passes.load() == 0;
    if (first) Scheduled.wait();
    const uint32_t wait = TovAsyncExecutor::ProcessTasks();
    ++Passes;
    if (first) FirstPassDone.count_down();
    return wait;
  }
};

// A worker that polls, or that waits for the next change of the table
// instead of the next due time, fails this; nothing here depends on how
// fast the machine is.
TEST_F(TovAsyncExecutorTest, WorkerSleepsUntilATaskIsDueAndWakesForIt) {
  TWatchdog watchdog("waiting for the worker's passes");
  const Owned<TCountingExecutor> executor = Make<TCountingExecutor>();
  const TGUID pending = executor->Execute(kHour, Note("pending"));
  executor->Scheduled.count_down();
  executor->FirstPassDone.wait();
  // Nothing is due for an hour: the worker sleeps through this.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(executor->Passes.load(), 1);

  // A task due soon wakes the worker twice: when it is scheduled, and when
  // it falls due (once more at most where the clock's milliseconds round).
  executor->Execute(20, Note("due"));
  ASSERT_TRUE(TMainQueue::WaitForQueued(30s));
  EXPECT_LE(executor->Passes.load(), 1 + 3);
  TMainQueue::Process();
  EXPECT_EQ(FJournal, "due");
  EXPECT_TRUE(executor->Contain(pending));
}

TEST_F(TovAsyncExecutorTest, LongestDelayIsAFiniteWait) {
  const Owned<TFrozenClockExecutor> executor = Make<TFrozenClockExecutor>();
  executor->Execute(0xFFFFFFFF, Note("x"));
  EXPECT_EQ(executor->ProcessTasks(), 0xFFFFFFFEu);
}

// Due times are 64-bit: a task due just after the 32-bit tick count wraps is
// not taken for one due long ago.
TEST_F(TovAsyncExecutorTest, NothingFiresEarlyWhenTheTickCountWraps) {
  const Owned<TFrozenClockExecutor> executor = Make<TFrozenClockExecutor>();
  executor->Clock = 0xFFFFFFFFull - 4;
  const TGUID id = executor->Execute(10, Note("due"));
  EXPECT_EQ(executor->ProcessTasks(), 10u);
  executor->Clock += 5;  // the low 32 bits are now 0
  EXPECT_EQ(executor->ProcessTasks(), 5u);
  EXPECT_EQ(TMainQueue::Count(), 0u);
  executor->Clock += 5;
  EXPECT_EQ(executor->ProcessTasks(), TovAsyncExecutor::INFINITE);
  ASSERT_TRUE(PumpUntil([&] { return Noted("due"); }));
  EXPECT_FALSE(executor->Contain(id));
}

// The procedure frees its own task and, in the task, the closure that is
// running; the run must touch neither afterwards.
TEST_F(TovAsyncExecutorTest, ProcedureMayCancelItsOwnTask) {
  const Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
  auto id = std::make_shared<TGUID>();
  auto captured = std::make_shared<std::string>("still here");
  bool cancelled = false;
  *id = executor->Execute([&, id, captured] {
    cancelled = executor->Cancel(*id);
    FJournal += *captured;
  });
  ASSERT_TRUE(PumpUntil([&] { return Noted("still here"); }));
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(executor->Contain(*id));
  EXPECT_EQ(captured.use_count(), 1);
}

TEST_F(TovAsyncExecutorTest, ProcedureMayFreeTheExecutor) {
  Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
  executor->Execute([&] {
    executor.reset();
    FJournal += "freed";
  });
  ASSERT_TRUE(PumpUntil([&] { return Noted("freed"); }));
  EXPECT_EQ(executor, nullptr);
}

// A procedure's own pump, as a modal loop runs, runs another that frees the
// executor while the worker goes on handing tasks over: the tasks handed
// over meanwhile, and the pumping one itself, end quietly, and none of the
// cancelled ones runs afterwards.
TEST_F(TovAsyncExecutorTest, APumpInsideAProcedureMayRunOneThatFreesTheExecutor) {
  TWatchdog watchdog("a pump inside a procedure");
  Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
  int late = 0;
  bool freed = false;
  executor->Execute([&] {
    for (int i = 0; i < 100; ++i) executor->Execute([&] { ++late; });
    executor->Execute([&] {
      executor.reset();
      freed = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return freed; }));
  });
  ASSERT_TRUE(PumpUntil([&] { return freed; }));
  const int ranBeforeTheFree = late;
  while (TMainQueue::Process()) {
  }
  EXPECT_EQ(late, ranBeforeTheFree);
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

TEST_F(TovAsyncExecutorTest, FreeingWithPendingTasksFreesThemWithoutRunning) {
  Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
  auto captured = std::make_shared<int>(0);
  executor->Execute(kHour, [this, captured] { FJournal += "pending"; });
  executor->Execute([this, captured] { FJournal += "started"; });
  ASSERT_TRUE(TMainQueue::WaitForQueued(30s));
  {
    TWatchdog watchdog("freeing an executor with pending tasks");
    executor.reset();
  }
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_EQ(TMainQueue::Count(), 0u);
  EXPECT_FALSE(TMainQueue::Process());
  EXPECT_EQ(FJournal, "");
}

TEST_F(TovAsyncExecutorTest, TerminationCancelsAndRefusesNewTasks) {
  const Owned<TFrozenClockExecutor> executor = Make<TFrozenClockExecutor>();
  const TGUID before = executor->Execute(Note("before"));
  const TGUID started = executor->Execute(Note("started"));
  EXPECT_NE(executor->ProcessTasks(), 0u);
  executor->Terminate();
  EXPECT_TRUE(executor->Terminated());
  EXPECT_FALSE(executor->Contain(before));
  EXPECT_FALSE(executor->Contain(started));
  // A task added afterwards would outlive the table that termination emptied.
  auto captured = std::make_shared<int>(0);
  try {
    executor->Execute([captured, this] { FJournal += "after"; });
    ADD_FAILURE() << "a task was accepted after termination";
  } catch (const EovException& error) {
    EXPECT_STREQ(error.Message().c_str(), SAsyncExecutorTerminated);
  }
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_TRUE(executor->Execute(nullptr).IsEmpty());
  EXPECT_EQ(executor->ProcessTasks(), 0u);
  TMainQueue::Process();
  EXPECT_EQ(FJournal, "");
}

// A capture that schedules again from its destructor, as a freed object's
// captured owner might; a destructor lets no exception out, so it notes the
// refusal. `Depth` more tasks follow, each holding the next such capture.
struct TScheduleOnDestruction {
  TovAsyncExecutor* Executor;
  std::string* Journal;
  int Depth;
  ~TScheduleOnDestruction() {
    if (Depth == 0) return;
    try {
      auto next = std::make_shared<TScheduleOnDestruction>(Executor, Journal, Depth - 1);
      Executor->Execute(kHour, [next, journal = Journal] { *journal += "ran"; });
      *Journal += "accepted;";
    } catch (const EovException& error) {
      *Journal += error.Message() + ";";
    }
  }
};

TEST_F(TovAsyncExecutorTest, CapturesThatScheduleAsTheExecutorGoesAreRefused) {
  TWatchdog watchdog("captures scheduling while their executor is freed");
  for (const bool terminateFirst : {false, true}) {
    SCOPED_TRACE(terminateFirst ? "terminated, then freed" : "freed");
    FJournal.clear();
    Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
    auto capture = std::make_shared<TScheduleOnDestruction>(executor.get(), &FJournal, 3);
    executor->Execute(kHour, [capture] {});
    capture.reset();
    if (terminateFirst) executor->Terminate();
    executor.reset();
    // Each refused task lets go of the next capture, which tries in turn.
    const std::string refused = std::string(SAsyncExecutorTerminated) + ";";
    EXPECT_EQ(FJournal, refused + refused + refused);
    EXPECT_FALSE(TMainQueue::Process());
  }
}

// Termination requested after the worker has looked at the flag but before
// its pass takes the lock: the pass resets the event that termination set,
// and must not then send the worker to sleep without limit.
class TLateTerminationExecutor : public TovAsyncExecutor {
 public:
  std::latch InPass{1};
  std::latch TerminationRequested{1};

 protected:
  uint32_t ProcessTasks() override {
    if (!FHeld.exchange(true)) {
      InPass.count_down();
      TerminationRequested.wait();
    }
    return TovAsyncExecutor::ProcessTasks();
  }
  void TerminatedSet() override {
    TovAsyncExecutor::TerminatedSet();
    TerminationRequested.count_down();
  }

 private:
  std::atomic<bool> FHeld{false};
};

TEST_F(TovAsyncExecutorTest, TerminationBetweenTheFlagAndThePassIsNotLost) {
  Owned<TLateTerminationExecutor> executor = Make<TLateTerminationExecutor>();
  executor->InPass.wait();
  TWatchdog watchdog("freeing an executor terminated before its worker's pass");
  executor.reset();
}

// A pass on another thread after termination (the main thread may call one)
// resets the event that termination set, after the worker's own pass decided
// to wait without limit: the worker must still see the termination.
class TResetAfterTerminationExecutor : public TovAsyncExecutor {
 public:
  std::latch PassDone{1};
  std::latch MayWait{1};

  uint32_t ProcessTasks() override {
    const uint32_t wait = TovAsyncExecutor::ProcessTasks();
    if (!FHeld.exchange(true)) {
      PassDone.count_down();
      MayWait.wait();
    }
    return wait;
  }

 private:
  std::atomic<bool> FHeld{false};
};

TEST_F(TovAsyncExecutorTest, AResetByAnotherPassAfterTerminationIsNotLost) {
  Owned<TResetAfterTerminationExecutor> executor = Make<TResetAfterTerminationExecutor>();
  executor->PassDone.wait();
  executor->Terminate();
  EXPECT_EQ(executor->ProcessTasks(), 0u);
  executor->MayWait.count_down();
  TWatchdog watchdog("freeing an executor whose termination another pass reset");
  executor.reset();
}

TEST_F(TovAsyncExecutorTest, CreatingAndFreeingInALoopNeverHangs) {
  TWatchdog watchdog("creating and freeing executors");
  for (int i = 0; i < 300; ++i) {
    Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
    if (i % 3 == 1) executor->Execute(kHour, Note("pending"));
    if (i % 3 == 2) executor->Execute(Note("due"));
  }
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

// Procedures schedule and cancel while the worker hands tasks over: the
// queue's lock is never held around a procedure, so the executor's lock is
// always taken first.
TEST_F(TovAsyncExecutorTest, ProceduresMayScheduleAndCancelWhileTheWorkerQueues) {
  TWatchdog watchdog("scheduling from procedures");
  const Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
  int rounds = 0;
  std::function<void()> round = [&] {
    if (++rounds == 200) return;
    const TGUID spare = executor->Execute(Note(""));
    executor->Execute(round);
    executor->Execute(Note(""));
    executor->Cancel(spare);
  };
  executor->Execute(round);
  ASSERT_TRUE(PumpUntil([&] { return rounds >= 200; }));
  executor->CancelAll();
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

}  // namespace
}  // namespace ovr
