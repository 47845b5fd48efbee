// Layout passes over real control trees: the bounds written back against
// flexbox's rules and against Yoga laying out the same tree itself, the
// bounds message to every visited control, the change hooks once per real
// change, and sides that switch between computed and fixed.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/ui/flex_fake_control.h"

namespace ovr {

// Bounds print as rectangles in failure messages.
void PrintTo(const TRectF& r, std::ostream* os) {
  *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}

namespace {

using test::MakeContainer;
using test::MakeItem;
using test::TFakeFlexContainer;
using test::TFakeFlexControl;
using test::TFlexEvents;

// Rectangle as Left, Top, Right, Bottom, built from the control's current position in its parent
// and its current size.
TRectF BoundsOf(const TFakeFlexControl* control) {
  const float x = control->CurrentPosition().X(), y = control->CurrentPosition().Y();
  return {x, y, x + control->CurrentSize().Width(), y + control->CurrentSize().Height()};
}

class FlexManagerLayoutTest : public ::testing::Test {
 protected:
  test::TFlexUnits FUnits;
};

// Flexbox's rules, tree by tree

using TExpected = std::vector<std::pair<TFakeFlexControl*, TRectF>>;

// One flexbox case: the root's direction and cross-axis alignment, plus a builder that adds
// children and records the rectangle each is expected to get.
struct TScenario {
  const char* Name;
  TovFlexDirection Direction;
  TovAlignItems AlignItems;
  /// Adds the children to the 300 x 200 root and says where they end up.
  std::function<void(TFakeFlexContainer& root, TExpected& expected)> Build;
};

// Makes an item named "I" and runs the optional setup before it is added, so its settings are
// already in place when it joins the tree.
Owned<TFakeFlexControl> Item(float width, float height,
                             const std::function<void(TFakeFlexControl&)>& setup = {}) {
  Owned<TFakeFlexControl> item = MakeItem("I", width, height);
  if (setup) setup(*item);
  return item;
}

TEST_F(FlexManagerLayoutTest, TreesAreLaidOutByFlexboxRules) {
  using D = TovFlexDirection;
  using I = TovAlignItems;
  // Returns a setup that sets the given flex grow.
  const auto grow = [](float value) {
    return [value](TFakeFlexControl& c) { c.Alignment.SetFlexGrow(value); };
  };
  const TScenario scenarios[] = {
      {"row stretches the heights", D::Row, I::Stretch,
       [](TFakeFlexContainer& root, TExpected& e) {
         // Stretch gives both items the root's full height of 200, and the second starts where the
         // first ends, at 50.
         e.push_back({root.Add(Item(50, 40)), {0, 0, 50, 200}});
         e.push_back({root.Add(Item(60, 40)), {50, 0, 110, 200}});
       }},
      {"column centers across", D::Column, I::Center,
       [](TFakeFlexContainer& root, TExpected& e) {
         // Centered across 300: (300 - 50) / 2 = 125 for the first item and (300 - 100) / 2 = 100
         // for the second.
         e.push_back({root.Add(Item(50, 40)), {125, 0, 175, 40}});
         e.push_back({root.Add(Item(100, 40)), {100, 40, 200, 80}});
       }},
      {"column reverse starts at the bottom", D::ColumnReverse, I::FlexStart,
       [](TFakeFlexContainer& root, TExpected& e) {
         // The first item sits at the bottom, 200 - 40 = 160, and the second stacks above it at
         // 120.
         e.push_back({root.Add(Item(50, 40)), {0, 160, 50, 200}});
         e.push_back({root.Add(Item(50, 40)), {0, 120, 50, 160}});
       }},
      // A growing width is computed, so Yoga gets no width and starts from 0.
      {"grow shares the free space", D::Row, I::FlexStart,
       [&](TFakeFlexContainer& root, TExpected& e) {
         // Grow 1 and 3 split the 300 in quarters: 75 for the first item and 225 for the second.
         e.push_back({root.Add(Item(50, 40, grow(1))), {0, 0, 75, 40}});
         e.push_back({root.Add(Item(50, 40, grow(3))), {75, 0, 300, 40}});
       }},
      {"shrink shares the overflow", D::Row, I::FlexStart,
       [](TFakeFlexContainer& root, TExpected& e) {
         const auto shrink = [](TFakeFlexControl& c) { c.Alignment.SetFlexShrink(1); };
         // The 400 wanted overflows by 100; equal bases and equal shrink take 50 from each,
         // leaving 150 apiece.
         e.push_back({root.Add(Item(200, 40, shrink)), {0, 0, 150, 40}});
         e.push_back({root.Add(Item(200, 40, shrink)), {150, 0, 300, 40}});
       }},
      {"wrap opens a second line", D::Row, I::FlexStart,
       [](TFakeFlexContainer& root, TExpected& e) {
         // At 120 wide, two 50s fit on the first line (100) and the third wraps to a line starting
         // at y = 40; the root keeps its 120x200.
         root.SetSize(120, 200);
         root.ChildrenAlignment.SetWrap(TovFlexWrap::Wrap);
         root.ChildrenAlignment.SetAlignContent(TovAlignContent::FlexStart);
         FlexManager().ApplyControlSettings(&root, false);
         e.push_back({&root, {0, 0, 120, 200}});
         e.push_back({root.Add(Item(50, 40)), {0, 0, 50, 40}});
         e.push_back({root.Add(Item(50, 40)), {50, 0, 100, 40}});
         e.push_back({root.Add(Item(50, 40)), {0, 40, 50, 80}});
       }},
      {"space between", D::Row, I::FlexStart,
       [](TFakeFlexContainer& root, TExpected& e) {
         // The leftover 200 sits between the two items, so the second ends flush at 300 - 50 =
         // 250.
         root.ChildrenAlignment.SetJustifyContent(TovJustifyContent::SpaceBetween);
         e.push_back({root.Add(Item(50, 40)), {0, 0, 50, 40}});
         e.push_back({root.Add(Item(50, 40)), {250, 0, 300, 40}});
       }},
      {"padding and margins", D::Column, I::FlexStart,
       [](TFakeFlexContainer& root, TExpected& e) {
         // The first four values give 10 of padding on each side.
         root.Padding.SetValues(10, 10, 10, 10, 0, 0);
         e.push_back({root.Add(Item(50, 40,
                                    [](TFakeFlexControl& c) {
                                      // Padding plus margin place the first item at 10 + 5 = 15
                                      // and 10 + 7 = 17.
                                      c.Margins.SetLeft(5);
                                      c.Margins.SetTop(7);
                                    })),
                      {15, 17, 65, 57}});
         // The second item starts below the first's bottom, 57 + 3 = 60, at the padding's left of
         // 10.
         e.push_back({root.Add(Item(50, 40, [](TFakeFlexControl& c) { c.Margins.SetTop(3); })),
                      {10, 60, 60, 100}});
       }},
      {"absolute children by their anchors", D::Row, I::Stretch,
       [](TFakeFlexContainer& root, TExpected& e) {
         // Makes a child absolute, clears every defined anchor, then defines only the given ones.
         const auto anchored = [](std::function<void(TovRelativePosition&)> anchors) {
           return [anchors](TFakeFlexControl& c) {
             c.PositionMode = TovPositionMode::Absolute;
             c.Anchors.SetDefinedValues({});
             anchors(c.Anchors);
           };
         };
         // With only left 10 and top 20 defined, the item keeps its 50x40 size.
         e.push_back({root.Add(Item(50, 40, anchored([](auto& a) {
                                      a.SetLeftDefined(10).SetTopDefined(20);
                                    }))),
                      {10, 20, 60, 60}});
         // Both horizontal anchors: Yoga stretches the width between them.
         e.push_back({root.Add(Item(50, 40, anchored([](auto& a) {
                                      a.SetLeftDefined(10).SetRightDefined(10).SetTopDefined(0);
                                    }))),
                      {10, 0, 290, 40}});
         // A bottom anchor alone keeps the height and places it from below.
         e.push_back({root.Add(Item(50, 40, anchored([](auto& a) {
                                      // Placed from the far sides: x = 300 - 0 - 50 = 250 and y =
                                      // 200 - 5 - 40 = 155.
                                      a.SetRightDefined(0).SetBottomDefined(5);
                                    }))),
                      {250, 155, 300, 195}});
       }},
      {"aspect ratio gives the height", D::Column, I::Stretch,
       [](TFakeFlexContainer& root, TExpected& e) {
         // Stretch gives the item the column's 300 width, and a ratio of 2:1 makes the height 300
         // / 2 = 150.
         e.push_back({root.Add(Item(
                          50, 40, [](TFakeFlexControl& c) { c.FlexSize().SetAspectRatio("2:1"); })),
                      {0, 0, 300, 150}});
       }},
      {"nested containers", D::Row, I::Stretch,
       [&](TFakeFlexContainer& root, TExpected& e) {
         // The growing column gets what the 100-wide item leaves of 300, which is 200. Its
         // children are placed relative to it: the second grows from 40 to fill the 200 height.
         Owned<TFakeFlexContainer> column = MakeContainer("C", 50, 50, D::Column);
         column->PositionMode = TovPositionMode::Relative;
         column->Alignment.SetFlexGrow(1);
         TFakeFlexContainer* inner = root.Add(std::move(column));
         e.push_back({inner, {0, 0, 200, 200}});
         e.push_back({root.Add(Item(100, 40)), {200, 0, 300, 200}});
         e.push_back({inner->Add(Item(50, 40)), {0, 0, 200, 40}});
         e.push_back({inner->Add(Item(50, 40, grow(1))), {0, 40, 200, 200}});
       }},
  };
  // Each scenario gets a fresh 300x200 root and is laid out once after it is built.
  for (const TScenario& scenario : scenarios) {
    Owned<TFakeFlexContainer> root = MakeContainer("R", 300, 200, scenario.Direction);
    root->ChildrenAlignment.SetAlignItems(scenario.AlignItems);
    TExpected expected;
    scenario.Build(*root, expected);
    root->Realign();
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(BoundsOf(expected[i].first), expected[i].second)
          << scenario.Name << ", child " << i;
  }
}

TEST_F(FlexManagerLayoutTest, WrittenBoundsAreYogasOwnForTheSameTree) {
  // The tree through the manager ...
  Owned<TFakeFlexContainer> root = MakeContainer("R", 320, 240, TovFlexDirection::Row);
  root->Padding.SetValues(4, 6, 8, 2, 0, 0);
  root->ChildrenAlignment.SetJustifyContent(TovJustifyContent::SpaceAround);
  // Its 90x50 is not passed to Yoga below, since with grow 2 the width is computed.
  Owned<TFakeFlexContainer> columnOwned = MakeContainer("C", 90, 50, TovFlexDirection::Column);
  columnOwned->PositionMode = TovPositionMode::Relative;
  columnOwned->Alignment.SetFlexGrow(2);
  columnOwned->Margins.SetRight(3);
  columnOwned->ChildrenAlignment.SetAlignItems(TovAlignItems::Center);
  TFakeFlexContainer* column = root->Add(std::move(columnOwned));
  TFakeFlexControl* side = root->Add(MakeItem("S", 70, 30));
  side->Alignment.SetAlignSelf(TovAlignSelf::FlexEnd);
  side->Alignment.SetFlexShrink(1);
  TFakeFlexControl* top = column->Add(MakeItem("T", 40, 25));
  TFakeFlexControl* fill = column->Add(MakeItem("F", 30, 10));
  fill->Alignment.SetFlexGrow(1);
  fill->Margins.SetBottom(9);
  // Settings changed on children that are already added are applied without a pass, ahead of the
  // single Realign.
  FlexManager().ApplyControlSettings(side, false);
  FlexManager().ApplyControlSettings(fill, false);
  root->Realign();

  // ... and the same tree straight through Yoga.
  const YGConfigRef config = YGConfigNew();
  // A scale factor of 0 turns off Yoga's rounding to a pixel grid, so both sides compare unrounded
  // values.
  YGConfigSetPointScaleFactor(config, 0);
  const auto node = [&] { return YGNodeNewWithConfig(config); };
  const YGNodeRef r = node(), c = node(), s = node(), t = node(), f = node();
  // The root is placed absolute at the origin with its fixed 320x240.
  YGNodeStyleSetPositionType(r, YGPositionTypeAbsolute);
  YGNodeStyleSetPosition(r, YGEdgeLeft, 0);
  YGNodeStyleSetPosition(r, YGEdgeTop, 0);
  YGNodeStyleSetWidth(r, 320);
  YGNodeStyleSetHeight(r, 240);
  YGNodeStyleSetFlexDirection(r, YGFlexDirectionRow);
  YGNodeStyleSetJustifyContent(r, YGJustifySpaceAround);
  YGNodeStyleSetAlignItems(r, YGAlignStretch);
  YGNodeStyleSetAlignContent(r, YGAlignStretch);
  // Matches the root's padding values 4, 6, 8 and 2 as left, top, right and bottom.
  YGNodeStyleSetPadding(r, YGEdgeLeft, 4);
  YGNodeStyleSetPadding(r, YGEdgeTop, 6);
  YGNodeStyleSetPadding(r, YGEdgeRight, 8);
  YGNodeStyleSetPadding(r, YGEdgeBottom, 2);
  // The column node gets no size, only grow, margin and alignment.
  YGNodeStyleSetFlexGrow(c, 2);
  YGNodeStyleSetMargin(c, YGEdgeRight, 3);
  YGNodeStyleSetFlexDirection(c, YGFlexDirectionColumn);
  YGNodeStyleSetAlignItems(c, YGAlignCenter);
  YGNodeStyleSetAlignContent(c, YGAlignStretch);
  YGNodeStyleSetWidth(s, 70);
  YGNodeStyleSetHeight(s, 30);
  YGNodeStyleSetAlignSelf(s, YGAlignFlexEnd);
  YGNodeStyleSetFlexShrink(s, 1);
  YGNodeStyleSetWidth(t, 40);
  YGNodeStyleSetHeight(t, 25);
  // Fill gets no height, since it grows along the column's main axis.
  YGNodeStyleSetWidth(f, 30);
  YGNodeStyleSetFlexGrow(f, 1);
  YGNodeStyleSetMargin(f, YGEdgeBottom, 9);
  YGNodeInsertChild(r, c, 0);
  YGNodeInsertChild(r, s, 1);
  YGNodeInsertChild(c, t, 0);
  YGNodeInsertChild(c, f, 1);
  // Laid out in the same 320x240, left to right.
  YGNodeCalculateLayout(r, 320, 240, YGDirectionLTR);
  // Yoga's left and top are relative to the parent node, which matches BoundsOf.
  const auto yoga = [](YGNodeRef n) {
    const float x = YGNodeLayoutGetLeft(n), y = YGNodeLayoutGetTop(n);
    return TRectF{x, y, x + YGNodeLayoutGetWidth(n), y + YGNodeLayoutGetHeight(n)};
  };
  EXPECT_EQ(BoundsOf(column), yoga(c));
  EXPECT_EQ(BoundsOf(side), yoga(s));
  EXPECT_EQ(BoundsOf(top), yoga(t));
  EXPECT_EQ(BoundsOf(fill), yoga(f));
  // The bounds message carries the same numbers.
  EXPECT_EQ(fill->SentBounds.back(), yoga(f));
  // Frees the whole node tree, then the config that created the nodes.
  YGNodeFreeRecursive(r);
  YGConfigFree(config);
}

// What a pass tells the controls

TEST_F(FlexManagerLayoutTest, EveryPassSendsBoundsToAllAndHooksFireOncePerRealChange) {
  TFlexEvents events;
  Owned<TFakeFlexContainer> root = MakeContainer("R", 300, 200, TovFlexDirection::Row, &events);
  root->ChildrenAlignment.SetAlignItems(TovAlignItems::FlexStart);
  TFakeFlexControl* a = root->Add(MakeItem("A", 50, 40, &events));
  TFakeFlexControl* b = root->Add(MakeItem("B", 50, 40, &events));
  root->Realign();
  events.clear();
  // A's width becomes computed and takes what B leaves of 300, which is 250. B only moves, so it
  // gets a move hook but no resize hook.
  a->Alignment.SetFlexGrow(1);
  // A true flag runs a pass at once, which makes the events below.
  FlexManager().ApplyControlSettings(a, true);
  // Every message first, then the resize, move and child hooks per control,
  // then every bounds hook.
  EXPECT_EQ(events, (TFlexEvents{"Bounds:R", "Bounds:A", "Bounds:B", "Resized:A", "Child:R<A",
                                 "Moved:B", "Child:R<B", "BoundsChanged:A", "BoundsChanged:B"}));
  EXPECT_EQ(a->SentBounds.back(), (TRectF{0, 0, 250, 40}));
  EXPECT_EQ(b->SentBounds.back(), (TRectF{250, 0, 300, 40}));
  events.clear();
  // Nothing changes in this pass, so every control still hears its bounds but no hook fires.
  FlexManager().RecalculateLayout(b);
  EXPECT_EQ(events, (TFlexEvents{"Bounds:R", "Bounds:A", "Bounds:B"}));
}

TEST_F(FlexManagerLayoutTest, APassAskedForADeepChildCoversTheWholeTreeRootIncluded) {
  TFlexEvents events;
  Owned<TFakeFlexContainer> root = MakeContainer("R", 300, 200, TovFlexDirection::Row, &events);
  Owned<TFakeFlexContainer> innerOwned =
      MakeContainer("C", 100, 100, TovFlexDirection::Column, &events);
  innerOwned->PositionMode = TovPositionMode::Relative;
  TFakeFlexContainer* inner = root->Add(std::move(innerOwned));
  TFakeFlexControl* leaf = inner->Add(MakeItem("L", 20, 20, &events));
  root->Constraints.SetMinWidth(400);
  // A false flag applies the settings without a pass; otherwise R would already be 400 and no
  // resize hook would follow.
  FlexManager().ApplyControlSettings(root.get(), false);
  events.clear();
  // A pass asked for the deepest leaf lays out from the root. Only R changes size, from 300 to
  // 400, so only R's hooks fire.
  FlexManager().RecalculateLayout(leaf);
  EXPECT_EQ(events,
            (TFlexEvents{"Bounds:R", "Bounds:C", "Bounds:L", "Resized:R", "BoundsChanged:R"}));
  EXPECT_EQ(root->CurrentSize().Width(), 400);
}

TEST_F(FlexManagerLayoutTest, AnUnboundedSizeIsNotWrittenButItsPositionAndMessageAre) {
  TFlexEvents events;
  Owned<TFakeFlexContainer> root = MakeContainer("R", 300, 200, TovFlexDirection::Row, &events);
  root->ChildrenAlignment.SetAlignItems(TovAlignItems::FlexStart);
  root->Add(MakeItem("B", 50, 40, &events));
  TFakeFlexControl* a = root->Add(MakeItem("A", 50, 40, &events));
  // A million wide counts as unbounded for the size write, as the test's name says.
  a->Constraints.SetMinWidth(1000000);
  // Starts off its flex place, so the pass has a move to report.
  a->SetPosition(7, 7);
  events.clear();
  FlexManager().ApplyControlSettings(a, true);
  // The size stays 50x40 while the position moves from (7, 7) to (50, 0). No resize hook fires,
  // but the message carries the full width, ending at 50 + 1000000.
  EXPECT_EQ(BoundsOf(a), (TRectF{50, 0, 100, 40}));
  EXPECT_EQ(a->SentBounds.back(), (TRectF{50, 0, 1000050, 40}));
  EXPECT_EQ(events, (TFlexEvents{"Bounds:R", "Bounds:B", "Bounds:A", "Moved:A", "Child:R<A",
                                 "BoundsChanged:A"}));
}

TEST_F(FlexManagerLayoutTest, ATaggedControlOnlyHearsItsCurrentBoundsWhileItsChildrenAreLaidOut) {
  TObject tag;
  Owned<TFakeFlexContainer> root = MakeContainer("R", 300, 200, TovFlexDirection::Row);
  root->ChildrenAlignment.SetAlignItems(TovAlignItems::FlexStart);
  Owned<TFakeFlexContainer> taggedOwned = MakeContainer("T", 80, 60, TovFlexDirection::Row);
  taggedOwned->PositionMode = TovPositionMode::Relative;
  TFakeFlexContainer* tagged = root->Add(std::move(taggedOwned));
  TFakeFlexControl* child = tagged->Add(MakeItem("A", 20, 20));
  child->Alignment.SetFlexGrow(1);
  // A tagged container keeps its own bounds while its children are still laid out inside it.
  tagged->TagObject = &tag;
  tagged->SetPosition(33, 44);
  tagged->SentBounds.clear();
  FlexManager().ApplyControlSettings(child, true);
  // Not laid out: the position Yoga has for it (0, 0) is not written.
  EXPECT_EQ(tagged->SentBounds, (std::vector<TRectF>{{33, 44, 113, 104}}));
  // The growing child fills the tagged container's 80x60 from its origin.
  EXPECT_EQ(BoundsOf(child), (TRectF{0, 0, 80, 60}));
  // Asked directly, a tagged control only hears its bounds.
  const size_t rootMessages = root->SentBounds.size();
  FlexManager().RecalculateLayout(tagged);
  // The one extra message is the only thing a direct request gives a tagged control; the root
  // hears nothing.
  EXPECT_EQ(tagged->SentBounds.size(), 2u);
  EXPECT_EQ(root->SentBounds.size(), rootMessages);
}

// Sides that switch between computed and fixed

TEST_F(FlexManagerLayoutTest, ASideThatTurnsFixedAgainGetsItsWantedSize) {
  Owned<TFakeFlexContainer> root = MakeContainer("R", 300, 200, TovFlexDirection::Column);
  root->ChildrenAlignment.SetAlignItems(TovAlignItems::FlexStart);
  TFakeFlexControl* a = root->Add(MakeItem("A", 50, 40));
  a->Alignment.SetFlexGrow(1);
  FlexManager().ApplyControlSettings(a, true);
  // Growing in the column gives a height of 200; with FlexStart the width stays 50.
  EXPECT_EQ(BoundsOf(a), (TRectF{0, 0, 50, 200}));
  // The wanted height of 40 is kept aside while the side is computed.
  EXPECT_EQ(a->CurrentSize().SavedSize().cy, 40);
  a->Alignment.SetFlexGrow(0);
  FlexManager().ApplyControlSettings(a, true);
  // Back to fixed, the side takes the kept 40 rather than the last computed 200.
  EXPECT_EQ(BoundsOf(a), (TRectF{0, 0, 50, 40}));
  // And computed again.
  a->Alignment.SetFlexGrow(1);
  FlexManager().ApplyControlSettings(a, true);
  EXPECT_EQ(BoundsOf(a), (TRectF{0, 0, 50, 200}));
}

TEST_F(FlexManagerLayoutTest, AControlTakenOutOfItsContainerKeepsItsWantedSize) {
  Owned<TFakeFlexContainer> root = MakeContainer("R", 300, 200, TovFlexDirection::Column);
  Owned<TFakeFlexControl> plain = Make<TFakeFlexControl>("P");
  TFakeFlexControl* a = root->Add(MakeItem("A", 50, 40));
  a->Alignment.SetFlexGrow(1);
  FlexManager().ApplyControlSettings(a, true);
  // Without any alignment set on the root, A is stretched across to 300 wide and grows down to 200
  // high.
  ASSERT_EQ(BoundsOf(a), (TRectF{0, 0, 300, 200}));
  // No pass follows a move to a plain parent: the translation alone must
  // bring the wanted size back, and keep it for later translations.
  a->SetParent(plain.get());
  EXPECT_EQ(a->CurrentSize().Width(), 50);
  EXPECT_EQ(a->CurrentSize().Height(), 40);
  // The proto node holds the wanted 40 again after the move.
  EXPECT_EQ(FlexManager().GetProtoNode(a)->GetHeigth().value, 40);
  // Applying the settings again must leave the wanted 50x40 in place.
  FlexManager().ApplyControlSettings(a, false);
  EXPECT_EQ(FlexManager().GetProtoNode(a)->GetHeigth().value, 40);
  EXPECT_EQ(FlexManager().GetProtoNode(a)->GetWidth().value, 50);
}

}  // namespace
}  // namespace ovr
