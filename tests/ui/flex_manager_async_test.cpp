// The coalesced pass on the main thread and the layout for a wished size.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "foundation/main_queue.h"
#include "tests/ui/flex_fake_control.h"

namespace ovr {
namespace {

using test::MakeContainer;
using test::MakeItem;
using test::TFakeContentContainer;
using test::TFakeFlexContainer;
using test::TFakeFlexControl;
using test::TFlexEvents;

class FlexManagerAsyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FRoot = MakeContainer("R", 300, 100, TovFlexDirection::Row, &FEvents);
    FChild = FRoot->Add(MakeItem("A", 10, 10, &FEvents));
    FRoot->Realign();
    FEvents.clear();
  }
  // Counts the root's bounds message, which a pass sends to R first, so each laid-out pass of this
  // tree adds exactly one.
  int Passes() const {
    return static_cast<int>(std::count(FEvents.begin(), FEvents.end(), "Bounds:R"));
  }

  // Members are destroyed in reverse order, so FRoot goes before FEvents, into which its controls
  // log, and before FUnits.
  test::TFlexUnits FUnits;
  TFlexEvents FEvents;
  Owned<TFakeFlexContainer> FRoot;
  // Points into FRoot's children and is valid only while FRoot lives.
  TFakeFlexControl* FChild = nullptr;
};

TEST_F(FlexManagerAsyncTest, RequestsForOneTreeCoalesceIntoOneLaterPass) {
  // The child's request is filed under its root R, so both requests land on the same pending
  // entry.
  FlexManager().AsyncRecalculateLayout(FChild);
  FlexManager().AsyncRecalculateLayout(FRoot.get());
  EXPECT_EQ(FlexManager().PendingRoots(), (std::vector<IOVRFlexControl*>{FRoot.get()}));
  EXPECT_EQ(Passes(), 0);  // queued even on the main thread
  // Two requests queue a single main-queue item between them.
  EXPECT_EQ(TMainQueue::Count(), 1u);
  TMainQueue::Process();
  EXPECT_EQ(Passes(), 1);
  EXPECT_TRUE(FlexManager().PendingRoots().empty());
}

TEST_F(FlexManagerAsyncTest, RootsSideBySideWaitInRequestOrderAndEachLeavesWithItsPass) {
  // Roots of their own trees: a root asked again while it waits keeps its
  // place, one laid out meanwhile leaves, and asked again it goes last.
  std::vector<Owned<TFakeFlexContainer>> roots;
  for (const char* name : {"P", "Q", "S"})
    roots.push_back(MakeContainer(name, 50, 50, TovFlexDirection::Row, &FEvents));
  const auto root = [&](size_t i) -> IOVRFlexControl* { return roots[i].get(); };
  // P is asked twice; the second request leaves it first rather than moving it to the end.
  for (size_t i : {0u, 1u, 2u, 0u}) FlexManager().AsyncRecalculateLayout(root(i));
  EXPECT_EQ(FlexManager().PendingRoots(), (std::vector{root(0), root(1), root(2)}));
  // A synchronous pass on P takes it off the pending list, so the request that follows appends it
  // after S.
  FlexManager().RecalculateLayout(root(0));
  FlexManager().AsyncRecalculateLayout(root(0));
  EXPECT_EQ(FlexManager().PendingRoots(), (std::vector{root(1), root(2), root(0)}));
  // A root that goes stops waiting.
  roots[1].reset();
  // Q's entry left with the control, so only S and P are still waiting.
  EXPECT_EQ(FlexManager().PendingRoots(), (std::vector{root(2), root(0)}));
  FEvents.clear();
  // Q is gone, so the queued pass lays out S and P once each and nothing for Q.
  TMainQueue::Process();
  EXPECT_TRUE(FlexManager().PendingRoots().empty());
  EXPECT_EQ(std::count(FEvents.begin(), FEvents.end(), "Bounds:P"), 1);
  EXPECT_EQ(std::count(FEvents.begin(), FEvents.end(), "Bounds:S"), 1);
}

TEST_F(FlexManagerAsyncTest, ASynchronousPassMeanwhileLeavesTheQueuedOneNothingToDo) {
  FlexManager().AsyncRecalculateLayout(FChild);
  // The synchronous pass empties the pending list; the single pass counted afterwards is this one,
  // because the queued item finds no root to lay out.
  FlexManager().RecalculateLayout(FChild);
  EXPECT_TRUE(FlexManager().PendingRoots().empty());
  TMainQueue::Process();
  EXPECT_EQ(Passes(), 1);
}

TEST_F(FlexManagerAsyncTest, AControlWithoutParentThatIsNoContainerAsksForNothing) {
  Owned<TFakeFlexControl> loner = Make<TFakeFlexControl>("L");
  // L has no parent and is no container, so there is no root to file the request under and nothing
  // is queued.
  FlexManager().AsyncRecalculateLayout(loner.get());
  EXPECT_TRUE(FlexManager().PendingRoots().empty());
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

TEST_F(FlexManagerAsyncTest, ATaggedRootDoesNotStayPendingForEver) {
  TObject tag;
  FRoot->TagObject = &tag;
  FlexManager().AsyncRecalculateLayout(FRoot.get());
  // The pass for a tagged root lays nothing out but still drops the root from the pending list.
  TMainQueue::Process();
  EXPECT_TRUE(FlexManager().PendingRoots().empty());
  // Once untagged, a new request queues a new pass.
  FRoot->TagObject = nullptr;
  FEvents.clear();
  FlexManager().AsyncRecalculateLayout(FRoot.get());
  TMainQueue::Process();
  EXPECT_EQ(Passes(), 1);
}

TEST_F(FlexManagerAsyncTest, ARequestFromAnotherThreadMovesWholeToTheMainThread) {
  std::thread worker([&] { FlexManager().AsyncRecalculateLayout(FChild); });
  // Joining first ensures the worker's call has finished before the manager's state is checked.
  worker.join();
  // The worker touched nothing of the manager's own.
  EXPECT_TRUE(FlexManager().PendingRoots().empty());
  // One item for the forwarded request; the pass it queues needs a second Process.
  TMainQueue::Process();  // the request itself, which queues the pass
  EXPECT_EQ(FlexManager().PendingRoots().size(), 1u);
  TMainQueue::Process();
  EXPECT_EQ(Passes(), 1);
}

TEST_F(FlexManagerAsyncTest, AManagerFreedFirstWithdrawsItsQueuedPasses) {
  // A manager of its own, so that the main queue outlives it.
  Owned<TovFlexManager> manager = Make<TovFlexManager>();
  Owned<TFakeFlexContainer> root = MakeContainer("Q", 10, 10, TovFlexDirection::Row);
  manager->AddControl(root.get());
  // Measured rather than assumed zero, since the shared main queue may already hold other items.
  const size_t queued = TMainQueue::Count();
  manager->AsyncRecalculateLayout(root.get());
  EXPECT_EQ(TMainQueue::Count(), queued + 1);
  manager.reset();
  EXPECT_EQ(TMainQueue::Count(), queued);
}

TEST_F(FlexManagerAsyncTest, AWishedSizeIsLaidOutWithoutWritingAnythingAndUndoneByTheNextPass) {
  FChild->Alignment.SetFlexGrow(1);
  // With grow 1, A's width is computed and fills the 300-wide row.
  FlexManager().ApplyControlSettings(FChild, true);
  FEvents.clear();
  // Lays the nodes out for a 500x80 box: the root node and the growing child node both reach 500,
  // yet no message or hook fires and A keeps its 300.
  FlexManager().RecalculateLayoutNodes(FRoot.get(), {500, 80});
  TYogaNode* rootNode = FlexManager().GetTreeNode(FRoot.get());
  EXPECT_EQ(rootNode->Size().cx, 500);
  EXPECT_EQ(FlexManager().GetTreeNode(FChild)->Size().cx, 500);
  EXPECT_TRUE(FEvents.empty());
  EXPECT_EQ(FChild->CurrentSize().Width(), 300);
  // An ordinary pass lays the nodes out for the root's own 300 again.
  FlexManager().RecalculateLayout(FRoot.get());
  EXPECT_EQ(rootNode->Size().cx, 300);
  EXPECT_EQ(FChild->CurrentSize().Width(), 300);
}

TEST_F(FlexManagerAsyncTest, AWishedSizeOnTheContentNodeIsUndoneByTheNextPassToo) {
  Owned<TFakeContentContainer> scroll = Make<TFakeContentContainer>("S");
  // The content size becomes the style size of the content node, the scroll node's first child.
  scroll->ContentSize = {120, 80};
  scroll->Realign();
  TYogaNode* content = FlexManager().GetTreeNode(scroll.get())->GetChildAt(0);
  // The wished 400x300 stretches the content node to a width of 400.
  FlexManager().RecalculateLayoutNodes(scroll.get(), {400, 300});
  EXPECT_EQ(content->Size().cx, 400);
  FlexManager().RecalculateLayout(scroll.get());
  // After the next pass the style width is back to 120 and the laid-out size is 120x80 again.
  EXPECT_EQ(YGNodeStyleGetWidth(content->NativePointer()).value, 120);
  EXPECT_EQ(content->Size().cx, 120);
  EXPECT_EQ(content->Size().cy, 80);
}

TEST_F(FlexManagerAsyncTest, ATaggedOrUnknownControlGetsNoWishedLayout) {
  TObject tag;
  FRoot->TagObject = &tag;
  // Because the root is tagged, the wished layout is skipped and the node keeps the 300 width from
  // SetUp.
  FlexManager().RecalculateLayoutNodes(FRoot.get(), {500, 80});
  EXPECT_EQ(FlexManager().GetTreeNode(FRoot.get())->Size().cx, 300);
}

}  // namespace
}  // namespace ovr
