#include "foundation/types_autorelease_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/main_queue.h"
#include "foundation/types.h"
#include "foundation/types_objects_set.h"

namespace ovr {
namespace {

// Counts how often it is freed.
class TCounted : public TObject {
  OVR_CLASS(TCounted)
 public:
  explicit TCounted(int& frees) : FFrees(frees) {}
  ~TCounted() override { ++FFrees; }

 private:
  int& FFrees;
};

class TPlainInterface : public virtual IInterface {};

TEST(TovSet, HoldsEachValueOnce) {
  const Owned<TovSet<int>> set = Make<TovSet<int>>();
  EXPECT_FALSE(set->Contains(1));
  set->Include(1);
  set->Include(1);
  set->Include(2);
  EXPECT_EQ(set->Count(), 2u);
  set->Exclude(1);
  set->Exclude(3);  // absent: ignored
  EXPECT_FALSE(set->Contains(1));
  EXPECT_TRUE(set->Contains(2));
}

TEST(TovSet, SetOfReferencesKeepsItsElementsAlive) {
  const Owned<TovSet<std::shared_ptr<IInterface>>> set =
      Make<TovSet<std::shared_ptr<IInterface>>>();
  std::shared_ptr<IInterface> element = std::make_shared<TPlainInterface>();
  const std::weak_ptr<IInterface> watch = element;
  set->Include(element);
  set->Include(element);
  element.reset();
  EXPECT_FALSE(watch.expired());
  set->Exclude(watch.lock());
  EXPECT_TRUE(watch.expired());
}

// Every test starts and ends with an empty main queue; the pool's sets live
// for the whole process, so each test takes back what it leaves pending.
class TovAutoreleasePoolTest : public ::testing::Test {
 protected:
  void SetUp() override { MainQueueUnit.Finalization(); }
  void TearDown() override { MainQueueUnit.Finalization(); }
  int FFrees = 0;
};

TEST_F(TovAutoreleasePoolTest, ReleaseFreesOnceAndNeverInsideTheCall) {
  TCounted* object = Make<TCounted>(FFrees).release();
  EXPECT_FALSE(TovAutoreleasePool::Contains(object));
  TovAutoreleasePool::Release(object);
  TovAutoreleasePool::Release(object);
  EXPECT_EQ(FFrees, 0);
  EXPECT_TRUE(TovAutoreleasePool::Contains(object));
  EXPECT_EQ(TMainQueue::Count(), 1u);
  TMainQueue::Process();
  EXPECT_EQ(FFrees, 1);
  EXPECT_FALSE(TovAutoreleasePool::Contains(object));
}

TEST_F(TovAutoreleasePoolTest, NullIsIgnored) {
  TovAutoreleasePool::Release(nullptr);
  TovAutoreleasePool::Release(std::shared_ptr<IInterface>());
  TovAutoreleasePool::Store(nullptr);
  EXPECT_FALSE(TovAutoreleasePool::Contains(static_cast<TObject*>(nullptr)));
  EXPECT_FALSE(TovAutoreleasePool::Exclude(static_cast<TObject*>(nullptr)));
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

TEST_F(TovAutoreleasePoolTest, ExcludedObjectIsTakenBack) {
  Owned<TCounted> object = Make<TCounted>(FFrees);
  TovAutoreleasePool::Release(object.get());
  EXPECT_TRUE(TovAutoreleasePool::Exclude(object.get()));
  EXPECT_FALSE(TovAutoreleasePool::Exclude(object.get()));
  TMainQueue::Process();
  EXPECT_EQ(FFrees, 0);
  object.reset();
  EXPECT_EQ(FFrees, 1);
}

TEST_F(TovAutoreleasePoolTest, StoredObjectIsNeverFreedByThePool) {
  Owned<TCounted> object = Make<TCounted>(FFrees);
  TovAutoreleasePool::Store(object.get());
  TovAutoreleasePool::Release(object.get());  // already pending: nothing queued
  EXPECT_EQ(TMainQueue::Count(), 0u);
  TMainQueue::Process();
  EXPECT_EQ(FFrees, 0);
  EXPECT_TRUE(TovAutoreleasePool::Exclude(object.get()));
}

// A release's deferred free belongs to that release: an object taken back
// and then only stored again is not freed by it.
TEST_F(TovAutoreleasePoolTest, EarlierReleaseDoesNotFreeAnObjectStoredAgain) {
  Owned<TCounted> object = Make<TCounted>(FFrees);
  TovAutoreleasePool::Release(object.get());
  TovAutoreleasePool::Exclude(object.get());
  TovAutoreleasePool::Store(object.get());
  TMainQueue::Process();
  EXPECT_EQ(FFrees, 0);
  EXPECT_TRUE(TovAutoreleasePool::Contains(object.get()));
  object.reset();
  EXPECT_EQ(FFrees, 1);
}

// A control freed with its form, a form freed by its owner: an object freed
// elsewhere while pending leaves the pool, and the queued free finds nothing.
TEST_F(TovAutoreleasePoolTest, ObjectFreedElsewhereWhilePendingIsFreedOnce) {
  TCounted* released = Make<TCounted>(FFrees).release();
  TovAutoreleasePool::Release(released);
  Free(released);
  EXPECT_FALSE(TovAutoreleasePool::Contains(released));
  TCounted* stored = Make<TCounted>(FFrees).release();
  TovAutoreleasePool::Store(stored);
  delete stored;  // also when freed without `Free`
  EXPECT_FALSE(TovAutoreleasePool::Contains(stored));
  EXPECT_EQ(FFrees, 2);
  TMainQueue::Process();
  EXPECT_EQ(FFrees, 2);
}

// Frees the object it was given as it is freed itself, as a form frees its controls.
class TOwnerOf : public TObject {
  OVR_CLASS(TOwnerOf)
 public:
  explicit TOwnerOf(TObject* owned) : FOwned(owned) {}
  ~TOwnerOf() override { Free(FOwned); }

 private:
  TObject* FOwned;
};

TEST_F(TovAutoreleasePoolTest, PendingOwnerAndOwnedAreEachFreedOnce) {
  TCounted* control = Make<TCounted>(FFrees).release();
  TOwnerOf* form = Make<TOwnerOf>(control).release();
  // The form's turn comes first and frees the control with it.
  TovAutoreleasePool::Release(form);
  TovAutoreleasePool::Release(control);
  TMainQueue::Process();
  EXPECT_EQ(FFrees, 1);
  EXPECT_FALSE(TovAutoreleasePool::Contains(control));
  EXPECT_FALSE(TovAutoreleasePool::Contains(form));
}

TEST_F(TovAutoreleasePoolTest, PendingObjectsOutliveADiscardedQueue) {
  Owned<TCounted> object = Make<TCounted>(FFrees);
  TovAutoreleasePool::Release(object.get());
  MainQueueUnit.Finalization();
  EXPECT_EQ(FFrees, 0);
  EXPECT_TRUE(TovAutoreleasePool::Contains(object.get()));
  object.reset();
  EXPECT_FALSE(TovAutoreleasePool::Contains(object.get()));
}

// A release asked for by the destructor of a procedure that a shut-down
// discards is refused by the closing queue: left pending, the element would
// be held for ever, the queued free being refused.
TEST_F(TovAutoreleasePoolTest, AReleaseThatTheClosingQueueRefusesLeavesNothingPending) {
  Owned<TCounted> object = Make<TCounted>(FFrees);
  std::shared_ptr<IInterface> element = std::make_shared<TPlainInterface>();
  const std::weak_ptr<IInterface> watch = element;
  std::string refusals;
  struct TReleaseOnDestruction {
    TObject* Object;
    std::shared_ptr<IInterface> Element;
    std::string* Refusals;
    ~TReleaseOnDestruction() {
      for (int i = 0; i < 2; ++i) {
        try {
          if (i == 0)
            TovAutoreleasePool::Release(Object);
          else
            TovAutoreleasePool::Release(std::move(Element));
        } catch (const EovException& error) {
          *Refusals += error.Message() + ";";
        }
      }
    }
  };
  auto capture =
      std::make_shared<TReleaseOnDestruction>(object.get(), std::move(element), &refusals);
  TMainQueue::ForceQueue([capture] {});
  capture.reset();
  MainQueueUnit.Finalization();
  const std::string refused = std::string(SMainQueueShuttingDown) + ";";
  EXPECT_EQ(refusals, refused + refused);
  EXPECT_FALSE(TovAutoreleasePool::Contains(object.get()));
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(TMainQueue::Count(), 0u);
  object.reset();
  EXPECT_EQ(FFrees, 1);
}

TEST_F(TovAutoreleasePoolTest, ReleasedInterfaceGoesWithTheQueuedClosure) {
  std::shared_ptr<IInterface> element = std::make_shared<TPlainInterface>();
  const std::weak_ptr<IInterface> watch = element;
  TovAutoreleasePool::Release(element);
  TovAutoreleasePool::Release(element);
  EXPECT_EQ(TMainQueue::Count(), 1u);
  EXPECT_TRUE(TovAutoreleasePool::Contains(element));
  element.reset();
  EXPECT_FALSE(watch.expired());
  TMainQueue::Process();
  EXPECT_TRUE(watch.expired());
}

TEST_F(TovAutoreleasePoolTest, ExcludedOrStoredInterfaceStaysWithItsHolders) {
  std::shared_ptr<IInterface> element = std::make_shared<TPlainInterface>();
  const std::weak_ptr<IInterface> watch = element;
  TovAutoreleasePool::Release(element);
  EXPECT_TRUE(TovAutoreleasePool::Exclude(element));
  EXPECT_FALSE(TovAutoreleasePool::Exclude(element));
  TMainQueue::Process();
  EXPECT_EQ(element.use_count(), 1);

  TovAutoreleasePool::Store(element);
  TovAutoreleasePool::Release(element);
  EXPECT_EQ(TMainQueue::Count(), 0u);
  element.reset();
  EXPECT_FALSE(watch.expired());  // the pool holds it while it is pending
  EXPECT_TRUE(TovAutoreleasePool::Exclude(watch.lock()));
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace ovr
