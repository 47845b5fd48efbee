#include "foundation/main_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/exceptions.h"
#include "foundation/types.h"
#include "tests/support/watchdog.h"

namespace ovr {
namespace {

using namespace std::chrono_literals;

// Every test starts and ends with an empty queue.
class TMainQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { MainQueueUnit.Finalization(); }
  void TearDown() override { MainQueueUnit.Finalization(); }
  std::string FJournal;
  TMainQueue::TProc Note(std::string text) {
    return [this, text] { FJournal += text; };
  }
};

TEST_F(TMainQueueTest, ForceQueueWaitsForProcessAndKeepsOrder) {
  TMainQueue::ForceQueue(Note("a"));
  TMainQueue::ForceQueue(Note("b"), this);
  TMainQueue::ForceQueue(nullptr);
  EXPECT_EQ(FJournal, "");
  EXPECT_EQ(TMainQueue::Count(), 2u);
  EXPECT_TRUE(TMainQueue::Process());
  EXPECT_EQ(FJournal, "ab");
  EXPECT_FALSE(TMainQueue::Process());
}

TEST_F(TMainQueueTest, QueueOnTheMainThreadRunsAtOnce) {
  ASSERT_TRUE(TMainQueue::IsMainThread());
  TMainQueue::Queue(Note("now"));
  EXPECT_EQ(FJournal, "now");
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

TEST_F(TMainQueueTest, WorkQueuedByAWorkerRunsOnTheMainThread) {
  bool workerIsMain = true;
  bool ranOnMain = false;
  std::thread worker([&] {
    workerIsMain = TMainQueue::IsMainThread();
    TMainQueue::Queue([&] { ranOnMain = TMainQueue::IsMainThread(); });
  });
  EXPECT_TRUE(TMainQueue::WaitForQueued(10s));
  worker.join();
  EXPECT_FALSE(workerIsMain);
  EXPECT_FALSE(ranOnMain);
  EXPECT_TRUE(TMainQueue::Process());
  EXPECT_TRUE(ranOnMain);
}

TEST_F(TMainQueueTest, WaitForQueuedTimesOutWhenNothingComes) {
  EXPECT_FALSE(TMainQueue::WaitForQueued(1ms));
  TMainQueue::ForceQueue(Note("x"));
  EXPECT_TRUE(TMainQueue::WaitForQueued(0ms));
}

TEST_F(TMainQueueTest, WaitForQueuedWaitsForTheCountAskedFor) {
  std::thread worker([this] {
    for (const char* text : {"1", "2", "3"}) TMainQueue::Queue(Note(text));
  });
  EXPECT_TRUE(TMainQueue::WaitForQueued(10s, 3));
  worker.join();
  EXPECT_EQ(TMainQueue::Count(), 3u);
  EXPECT_FALSE(TMainQueue::WaitForQueued(0ms, 4));
  TMainQueue::Process();
  EXPECT_EQ(FJournal, "123");
}

// A thread that queues while holding a lock of its own, and procedures that
// take that lock: the queue never holds its lock around a procedure, so the
// caller's lock always comes first and nothing deadlocks.
TEST_F(TMainQueueTest, ProcedureMayTakeALockThatQueuingCallersHold) {
  test::TWatchdog watchdog("procedures taking a queuing thread's lock");
  std::mutex tableLock;
  int ran = 0;
  constexpr int kCount = 500;
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i) {
      std::lock_guard lock(tableLock);
      TMainQueue::Queue([&] {
        std::lock_guard inner(tableLock);
        ++ran;
      });
    }
  });
  while (ran < kCount)
    if (TMainQueue::WaitForQueued(10s)) TMainQueue::Process();
  worker.join();
  EXPECT_EQ(ran, kCount);
}

// Queues again from its destructor, as a freed object's captured owner might;
// a destructor lets no exception out, so it notes a refusal instead.
struct TRequeueOnDestruction {
  std::string* Journal;
  ~TRequeueOnDestruction() {
    try {
      TMainQueue::ForceQueue([journal = Journal] { *journal += "requeued"; });
    } catch (const EovException& error) {
      *Journal += std::string("refused: ") + error.Message();
    }
  }
};

TEST_F(TMainQueueTest, WithdrawnOrDiscardedProcedureMayQueueAsItIsDestroyed) {
  test::TWatchdog watchdog("procedures queuing as they are destroyed");
  int tag = 0;
  auto make = [this] {
    auto capture = std::make_shared<TRequeueOnDestruction>(&FJournal);
    return [capture] {};
  };
  TMainQueue::ForceQueue(make(), &tag);
  TMainQueue::RemoveQueued(&tag);
  EXPECT_EQ(TMainQueue::Count(), 1u);
  TMainQueue::Process();
  EXPECT_EQ(FJournal, "requeued");
}

// A shut-down that let a discarded procedure's destructor queue another
// would leave that one to run after it, on units that are gone.
TEST_F(TMainQueueTest, ShutdownRefusesWhatDiscardedProceduresQueue) {
  test::TWatchdog watchdog("procedures queuing as a shut-down discards them");
  auto make = [this] {
    auto capture = std::make_shared<TRequeueOnDestruction>(&FJournal);
    return [capture] {};
  };
  for (const bool throughUnits : {false, true}) {
    SCOPED_TRACE(throughUnits ? "unit scope" : "finalization");
    FJournal.clear();
    TMainQueue::ForceQueue(make());
    TMainQueue::ForceQueue(make(), &FJournal);
    if (throughUnits) {
      const TUnitEntry units[] = {MainQueueUnit};
      TUnitsScope scope(units);
    } else {
      MainQueueUnit.Finalization();
    }
    EXPECT_EQ(TMainQueue::Count(), 0u);
    EXPECT_FALSE(TMainQueue::Process());
    const std::string refused = std::string("refused: ") + SMainQueueShuttingDown;
    EXPECT_EQ(FJournal, refused + refused);
    // The shut-down over, the queue takes work again.
    TMainQueue::ForceQueue(Note("+after"));
    TMainQueue::Process();
    EXPECT_EQ(FJournal, refused + refused + "+after");
  }
}

TEST_F(TMainQueueTest, WorkQueuedDuringProcessWaitsForTheNextCall) {
  TMainQueue::ForceQueue([this] {
    FJournal += "first";
    TMainQueue::ForceQueue(Note("+second"));
  });
  TMainQueue::Process();
  EXPECT_EQ(FJournal, "first");
  TMainQueue::Process();
  EXPECT_EQ(FJournal, "first+second");
}

TEST_F(TMainQueueTest, RemoveQueuedWithdrawsOnlyItsTag) {
  int task1 = 0, task2 = 0;
  TMainQueue::ForceQueue(Note("1"), &task1);
  TMainQueue::ForceQueue(Note("2"), &task2);
  TMainQueue::ForceQueue(Note("1"), &task1);
  TMainQueue::ForceQueue(Note("u"));
  TMainQueue::RemoveQueued(&task1);
  TMainQueue::RemoveQueued(nullptr);  // untagged work cannot be withdrawn
  TMainQueue::Process();
  EXPECT_EQ(FJournal, "2u");
}

// Withdrawn items stay in place until they reach the front, and a tag's
// items leave it one by one as they run: each step below must leave exactly
// the rest, in order, and the count of what is live.
TEST_F(TMainQueueTest, WithdrawalsAnywhereKeepTheRestInOrder) {
  int a = 0, b = 0, c = 0;
  struct TStep {
    const char* Queue;     // one letter per procedure; its tag is the letter's
    const void* Withdraw;  // then withdrawn
    size_t Count;
    const char* Ran;
  };
  const TStep steps[] = {
      {"abcab", &a, 3, "bcb"},      // the front and a later one of a tag
      {"abcab", &b, 3, "aca"},      // items between live ones
      {"abcab", &c, 4, "abab"},     // one in the middle
      {"aaaaa", &a, 0, ""},         // all: the queue is empty again
      {"bbbbbbbbbbc", &b, 1, "c"},  // a long run at the front
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Queue);
    FJournal.clear();
    for (const char* letter = step.Queue; *letter; ++letter) {
      const void* tag = *letter == 'a' ? &a : *letter == 'b' ? static_cast<const void*>(&b) : &c;
      TMainQueue::ForceQueue(Note(std::string(1, *letter)), tag);
    }
    TMainQueue::RemoveQueued(step.Withdraw);
    TMainQueue::RemoveQueued(step.Withdraw);  // a second time finds nothing
    EXPECT_EQ(TMainQueue::Count(), step.Count);
    EXPECT_TRUE(TMainQueue::WaitForQueued(0ms, step.Count));
    EXPECT_FALSE(TMainQueue::WaitForQueued(0ms, step.Count + 1));
    // What is queued after the withdrawal keeps its place behind the rest.
    TMainQueue::ForceQueue(Note("z"), &c);
    TMainQueue::Process();
    EXPECT_EQ(FJournal, std::string(step.Ran) + "z");
    EXPECT_EQ(TMainQueue::Count(), 0u);
  }
}

// A tag whose items run one per pass while the next is queued behind them
// (a pass queued again while one waits) must still be withdrawn whole.
TEST_F(TMainQueueTest, ATagQueuedAgainWhileItRunsIsWithdrawnWhole) {
  int tag = 0;
  int ran = 0;
  for (int i = 0; i < 100; ++i) {
    TMainQueue::ForceQueue([&ran] { ++ran; }, &tag);
    TMainQueue::ForceQueue([&ran] { ++ran; }, &tag);
    TMainQueue::Process();
    TMainQueue::ForceQueue([&ran] { ++ran; }, &tag);
  }
  EXPECT_EQ(ran, 200 + 99);
  EXPECT_EQ(TMainQueue::Count(), 1u);
  TMainQueue::RemoveQueued(&tag);
  EXPECT_EQ(TMainQueue::Count(), 0u);
  EXPECT_FALSE(TMainQueue::Process());
}

// Many items of one tag, the tag's record trimmed as they run: one of them
// withdraws the rest of its own tag, and exactly those stay unrun.
TEST_F(TMainQueueTest, ProcedureMayWithdrawTheRestOfItsOwnTag) {
  int tag = 0;
  int ran = 0;
  for (int i = 0; i < 100; ++i)
    TMainQueue::ForceQueue(
        [&ran, &tag] {
          if (++ran == 70) TMainQueue::RemoveQueued(&tag);
        },
        &tag);
  TMainQueue::ForceQueue(Note("u"));
  TMainQueue::Process();
  EXPECT_EQ(ran, 70);
  EXPECT_EQ(FJournal, "u");
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

TEST_F(TMainQueueTest, ProcedureMayWithdrawALaterOneOfTheSamePass) {
  int later = 0;
  TMainQueue::ForceQueue([this, &later] {
    FJournal += "a";
    TMainQueue::RemoveQueued(&later);
  });
  TMainQueue::ForceQueue(Note("b"), &later);
  TMainQueue::ForceQueue(Note("c"));
  TMainQueue::Process();
  EXPECT_EQ(FJournal, "ac");
}

TEST_F(TMainQueueTest, ExceptionLeavesTheRestQueued) {
  TMainQueue::ForceQueue(Note("a"));
  TMainQueue::ForceQueue([] { throw EArgumentException("boom"); });
  TMainQueue::ForceQueue(Note("c"));
  EXPECT_THROW(TMainQueue::Process(), EArgumentException);
  EXPECT_EQ(FJournal, "a");
  EXPECT_EQ(TMainQueue::Count(), 1u);
  TMainQueue::Process();
  EXPECT_EQ(FJournal, "ac");
}

TEST_F(TMainQueueTest, ShutdownDiscardsQueuedWorkWithoutRunningIt) {
  auto captured = std::make_shared<int>(0);
  TMainQueue::ForceQueue([captured, this] { FJournal += "ran"; });
  EXPECT_EQ(captured.use_count(), 2);
  {
    const TUnitEntry units[] = {MainQueueUnit};
    TUnitsScope scope(units);
  }
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_FALSE(TMainQueue::Process());
  EXPECT_EQ(FJournal, "");
}

}  // namespace
}  // namespace ovr
