// A layout pass runs user code in its last stage: presentations hear their
// bounds, then resize, position, child and bounds handlers run. Any of them
// may free controls of the tree being laid out, the root included; the pass
// goes on with the controls that are left. Meant to run under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "tests/ui/flex_fake_control.h"

namespace ovr {
namespace {

using test::MakeContainer;
using test::MakeItem;
using test::TFakeFlexContainer;
using test::TFakeFlexControl;
using test::TFlexEvents;

/// A row of three growing items, A, B and C, that a pass will resize.
class FlexManagerHandlersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FRoot = MakeContainer("R", 300, 100, TovFlexDirection::Row, &FEvents).release();
    FRoot->ChildrenAlignment.SetAlignItems(TovAlignItems::FlexStart);
    FA = FRoot->Add(MakeItem("A", 10, 10, &FEvents));
    FB = FRoot->Add(MakeItem("B", 10, 10, &FEvents));
    FC = FRoot->Add(MakeItem("C", 10, 10, &FEvents));
    FRoot->Realign();
    for (TFakeFlexControl* item : {FA, FB, FC}) item->Alignment.SetFlexGrow(1);
    for (TFakeFlexControl* item : {FA, FB, FC}) FlexManager().ApplyControlSettings(item, false);
    FEvents.clear();
  }
  void TearDown() override {
    // Compared by address only: the root may be gone.
    if (TovFlexManager* manager = ExistingFlexManager(); manager && manager->HasControl(FRoot))
      Free(FRoot);
  }
  void RunPass() { FlexManager().RecalculateLayout(FRoot); }

  test::TFlexUnits FUnits;
  TFlexEvents FEvents;
  TFakeFlexContainer* FRoot = nullptr;  ///< freed by the test or at its end
  TFakeFlexControl* FA = nullptr;
  TFakeFlexControl* FB = nullptr;
  TFakeFlexControl* FC = nullptr;
};

TEST_F(FlexManagerHandlersTest, AResizeHandlerThatFreesALaterSiblingSkipsIt) {
  FA->OnResized = [&] { Free(FB); };
  RunPass();
  EXPECT_EQ(FEvents, (TFlexEvents{"Bounds:R", "Bounds:A", "Bounds:B", "Bounds:C", "Resized:A",
                                  "Child:R<A", "Resized:C", "Moved:C", "Child:R<C",
                                  "BoundsChanged:A", "BoundsChanged:C"}));
}

TEST_F(FlexManagerHandlersTest, AControlMadeWhereAFreedOneWasIsNotTakenForIt) {
  // The new control may well get the freed one's address.
  // Once: hanging the new control runs a nested pass, which resizes A again.
  bool done = false;
  FA->OnResized = [&] {
    if (std::exchange(done, true)) return;
    Free(FB);
    FRoot->Add(MakeItem("N", 10, 10, &FEvents));
  };
  RunPass();
  const auto resizedA = std::find(FEvents.begin(), FEvents.end(), "Resized:A");
  EXPECT_EQ(std::count_if(resizedA, FEvents.end(),
                          [](const std::string& event) { return event.ends_with(":B"); }),
            0);
}

TEST_F(FlexManagerHandlersTest, AResizeHandlerThatFreesItselfSkipsItsOtherHooks) {
  FB->OnResized = [&] { Free(FB); };
  RunPass();
  EXPECT_EQ(FEvents, (TFlexEvents{"Bounds:R", "Bounds:A", "Bounds:B", "Bounds:C", "Resized:A",
                                  "Child:R<A", "Resized:B", "Resized:C", "Moved:C", "Child:R<C",
                                  "BoundsChanged:A", "BoundsChanged:C"}));
}

TEST_F(FlexManagerHandlersTest, AHandlerThatFreesTheRootEndsThePassForTheWholeTree) {
  FA->OnResized = [&] { Free(FRoot); };
  RunPass();
  EXPECT_EQ(FEvents, (TFlexEvents{"Bounds:R", "Bounds:A", "Bounds:B", "Bounds:C", "Resized:A"}));
  EXPECT_FALSE(FlexManager().HasControl(FC));
}

TEST_F(FlexManagerHandlersTest, APresentationThatFreesAControlStopsItsMessagesAndHooks) {
  FRoot->OnSendBounds = [&] { Free(FC); };
  RunPass();
  EXPECT_EQ(FEvents,
            (TFlexEvents{"Bounds:R", "Bounds:A", "Bounds:B", "Resized:A", "Child:R<A", "Resized:B",
                         "Moved:B", "Child:R<B", "BoundsChanged:A", "BoundsChanged:B"}));
}

TEST_F(FlexManagerHandlersTest, AChildHookThatFreesTheChildSkipsItsBoundsHook) {
  FRoot->OnChildBoundsChanged = [&](TFakeFlexControl* child) {
    if (child == FB) Free(FB);
  };
  RunPass();
  EXPECT_EQ(FEvents.back(), "BoundsChanged:C");
  EXPECT_EQ(std::count(FEvents.begin(), FEvents.end(), "BoundsChanged:B"), 0);
}

TEST_F(FlexManagerHandlersTest, ABoundsHandlerThatFreesALaterControlSkipsIt) {
  FA->OnBoundsChanged = [&] { Free(FC); };
  RunPass();
  EXPECT_EQ(FEvents.back(), "BoundsChanged:B");
}

TEST_F(FlexManagerHandlersTest, AHandlerMayRunANestedPass) {
  FA->OnResized = [&] {
    FC->Alignment.SetFlexGrow(0);
    FlexManager().ApplyControlSettings(FC, true);
  };
  RunPass();
  // The nested pass wrote C's new bounds; the outer one still reports its own.
  EXPECT_EQ(FC->CurrentSize().Width(), 10);
  EXPECT_EQ(FEvents.back(), "BoundsChanged:C");
}

TEST_F(FlexManagerHandlersTest, AHandlerThatEndsTheManagerEndsThePass) {
  FA->OnResized = [&] { FUnits.Shutdown(); };
  RunPass();
  EXPECT_EQ(FEvents.back(), "Resized:A");
  EXPECT_EQ(ExistingFlexManager(), nullptr);
  Free(FRoot);
  FRoot = nullptr;
}

}  // namespace
}  // namespace ovr
