// The executor under a procedure that pumps the main queue itself, as a
// modal loop does, while the worker goes on handing tasks over.
#include <gtest/gtest.h>

#include "foundation/main_queue.h"
#include "foundation/types_async_executor.h"
#include "tests/support/main_queue_pump.h"
#include "tests/support/watchdog.h"

namespace ovr {
namespace {

class Review4ExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override { MainQueueUnit.Finalization(); }
  void TearDown() override { MainQueueUnit.Finalization(); }
};

// A procedure's own pump runs another that frees the executor: the tasks
// handed over meanwhile, and the pumping one itself, end quietly, and none of
// the cancelled ones runs afterwards.
TEST_F(Review4ExecutorTest, APumpInsideAProcedureMayRunOneThatFreesTheExecutor) {
  test::TWatchdog watchdog("a pump inside a procedure");
  Owned<TovAsyncExecutor> executor = Make<TovAsyncExecutor>();
  int late = 0;
  bool freed = false;
  executor->Execute([&] {
    for (int i = 0; i < 100; ++i) executor->Execute([&] { ++late; });
    executor->Execute([&] {
      executor.reset();
      freed = true;
    });
    ASSERT_TRUE(test::PumpUntil([&] { return freed; }));
  });
  ASSERT_TRUE(test::PumpUntil([&] { return freed; }));
  const int ranBeforeTheFree = late;
  while (TMainQueue::Process()) {
  }
  EXPECT_EQ(late, ranBeforeTheFree);
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

}  // namespace
}  // namespace ovr
