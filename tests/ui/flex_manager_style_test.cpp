// From control settings to Yoga styles: the mapping of every framework
// enumeration by name, what is written and what is left at Yoga's defaults,
// and the rules that decide which sides Yoga computes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "foundation/format.h"
#include "tests/ui/flex_fake_control.h"

namespace ovr {
namespace {

using test::MakeContainer;
using test::MakeItem;
using test::TFakeContentContainer;
using test::TFakeFlexContainer;
using test::TFakeFlexControl;

// Each test starts from a 300 by 200 row container holding one 50 by 40 relative item. The helpers
// re-run ApplyControlSettings before reading a proto node, so every read reflects the settings as
// they stand at that moment rather than an earlier translation.
class FlexManagerStyleTest : public ::testing::Test {
 protected:
  test::TFlexUnits FUnits;

  /// A relative item inside a row container, translated.
  void SetUp() override {
    // SetUp is also called inside a test to replace both the container and its item, so that a
    // case starts from untouched settings.
    FContainer = MakeContainer("P", 300, 200, TovFlexDirection::Row);
    FItem = FContainer->Add(MakeItem("A", 50, 40));
  }

  // The second argument is false in both helpers. The returned reference is fetched again on each
  // call, which is why the tests call ItemProto anew after changing a setting instead of reusing
  // an older reference.
  TYogaNode& ItemProto() {
    FlexManager().ApplyControlSettings(FItem, false);
    return *FlexManager().GetProtoNode(FItem);
  }
  TYogaNode& ContainerProto() {
    FlexManager().ApplyControlSettings(FContainer.get(), false);
    return *FlexManager().GetProtoNode(FContainer.get());
  }

  // FItem points at the child that Add hung inside FContainer, so the two are always refreshed
  // together by SetUp.
  Owned<TFakeFlexContainer> FContainer;
  TFakeFlexControl* FItem = nullptr;
};

// Pairs one framework value with the Yoga value it must translate to, unpacked with structured
// bindings in the loops below.
template <class From, class To>
struct TMapping {
  From Value;
  To Expected;
};

// The settings are changed one after another on the same container and translated after each
// change. Every entry therefore also shows that a new value replaces the one written by the
// previous translation. On failure the enumerator is printed as its integer value.
TEST_F(FlexManagerStyleTest, ContainerSettingsMapByName) {
  TovChildrenAlignment& alignment = FContainer->ChildrenAlignment;
  const TMapping<TovFlexDirection, YGFlexDirection> directions[] = {
      {TovFlexDirection::Column, YGFlexDirectionColumn},
      {TovFlexDirection::Row, YGFlexDirectionRow},
      {TovFlexDirection::ColumnReverse, YGFlexDirectionColumnReverse},
      {TovFlexDirection::RowReverse, YGFlexDirectionRowReverse}};
  for (const auto& [value, expected] : directions) {
    alignment.SetDirection(value);
    EXPECT_EQ(ContainerProto().GetFlexDirection(), expected) << static_cast<int>(value);
  }
  const TMapping<TovFlexWrap, YGWrap> wraps[] = {{TovFlexWrap::Nowrap, YGWrapNoWrap},
                                                 {TovFlexWrap::Wrap, YGWrapWrap}};
  for (const auto& [value, expected] : wraps) {
    alignment.SetWrap(value);
    EXPECT_EQ(ContainerProto().GetWrap(), expected) << static_cast<int>(value);
  }
  const TMapping<TovJustifyContent, YGJustify> justifications[] = {
      {TovJustifyContent::FlexStart, YGJustifyFlexStart},
      {TovJustifyContent::FlexEnd, YGJustifyFlexEnd},
      {TovJustifyContent::Center, YGJustifyCenter},
      {TovJustifyContent::SpaceBetween, YGJustifySpaceBetween},
      {TovJustifyContent::SpaceAround, YGJustifySpaceAround},
      {TovJustifyContent::SpaceEvenly, YGJustifySpaceEvenly}};
  for (const auto& [value, expected] : justifications) {
    alignment.SetJustifyContent(value);
    EXPECT_EQ(ContainerProto().GetJustifyContent(), expected) << static_cast<int>(value);
  }
  const TMapping<TovAlignItems, YGAlign> items[] = {{TovAlignItems::Stretch, YGAlignStretch},
                                                    {TovAlignItems::FlexStart, YGAlignFlexStart},
                                                    {TovAlignItems::FlexEnd, YGAlignFlexEnd},
                                                    {TovAlignItems::Center, YGAlignCenter}};
  for (const auto& [value, expected] : items) {
    alignment.SetAlignItems(value);
    EXPECT_EQ(ContainerProto().GetAlignItems(), expected) << static_cast<int>(value);
  }
  const TMapping<TovAlignContent, YGAlign> contents[] = {
      {TovAlignContent::FlexStart, YGAlignFlexStart},
      {TovAlignContent::FlexEnd, YGAlignFlexEnd},
      {TovAlignContent::Center, YGAlignCenter},
      {TovAlignContent::Stretch, YGAlignStretch},
      {TovAlignContent::SpaceBetween, YGAlignSpaceBetween},
      {TovAlignContent::SpaceAround, YGAlignSpaceAround}};
  for (const auto& [value, expected] : contents) {
    alignment.SetAlignContent(value);
    EXPECT_EQ(ContainerProto().GetAlignContent(), expected) << static_cast<int>(value);
  }
}

// TovAlignSelf::Default has no Yoga twin of the same name and must come out as YGAlignAuto. The
// layout direction and position mode go to Yoga by the same name.
TEST_F(FlexManagerStyleTest, ItemSettingsMapByName) {
  const TMapping<TovAlignSelf, YGAlign> selves[] = {{TovAlignSelf::Default, YGAlignAuto},
                                                    {TovAlignSelf::Stretch, YGAlignStretch},
                                                    {TovAlignSelf::FlexStart, YGAlignFlexStart},
                                                    {TovAlignSelf::FlexEnd, YGAlignFlexEnd},
                                                    {TovAlignSelf::Center, YGAlignCenter}};
  for (const auto& [value, expected] : selves) {
    FItem->Alignment.SetAlignSelf(value);
    EXPECT_EQ(ItemProto().GetAlignSelf(), expected) << static_cast<int>(value);
  }
  const TMapping<TovControlLayoutDirection, YGDirection> directions[] = {
      {TovControlLayoutDirection::Inherit, YGDirectionInherit},
      {TovControlLayoutDirection::LeftToRight, YGDirectionLTR},
      {TovControlLayoutDirection::RightToLeft, YGDirectionRTL}};
  for (const auto& [value, expected] : directions) {
    FItem->Alignment.SetDirection(value);
    EXPECT_EQ(ItemProto().GetDirection(), expected) << static_cast<int>(value);
  }
  const TMapping<TovPositionMode, YGPositionType> modes[] = {
      {TovPositionMode::Relative, YGPositionTypeRelative},
      {TovPositionMode::Absolute, YGPositionTypeAbsolute}};
  for (const auto& [value, expected] : modes) {
    // PositionMode is a plain field on the fake, so it is assigned directly rather than through a
    // setter.
    FItem->PositionMode = value;
    EXPECT_EQ(ItemProto().GetPositionType(), expected) << static_cast<int>(value);
  }
}

// Value 9 lies outside every enumeration listed. Whichever setting is spoiled, translating the
// item or the container must throw EovAssertError, and its message must carry the framework type
// name formatted into SUnknownValue. If neither translation throws, the case is recorded as a
// failure and the loop continues.
TEST_F(FlexManagerStyleTest, AValueOutsideItsEnumerationRaisesWithTheFrameworkTypeName) {
  struct TCase {
    const char* TypeName;
    std::function<void()> Spoil;
  };
  const TCase cases[] = {
      {"TovPositionMode", [&] { FItem->PositionMode = static_cast<TovPositionMode>(9); }},
      {"TovAlignSelf", [&] { FItem->Alignment.SetAlignSelf(static_cast<TovAlignSelf>(9)); }},
      {"TovControlLayoutDirection",
       [&] { FItem->Alignment.SetDirection(static_cast<TovControlLayoutDirection>(9)); }},
      {"TovFlexDirection",
       [&] { FContainer->ChildrenAlignment.SetDirection(static_cast<TovFlexDirection>(9)); }},
      {"TovFlexWrap", [&] { FContainer->ChildrenAlignment.SetWrap(static_cast<TovFlexWrap>(9)); }},
      {"TovJustifyContent",
       [&] { FContainer->ChildrenAlignment.SetJustifyContent(static_cast<TovJustifyContent>(9)); }},
      {"TovAlignItems",
       [&] { FContainer->ChildrenAlignment.SetAlignItems(static_cast<TovAlignItems>(9)); }},
      {"TovAlignContent",
       [&] { FContainer->ChildrenAlignment.SetAlignContent(static_cast<TovAlignContent>(9)); }},
  };
  for (const TCase& c : cases) {
    // Each case spoils one setting of a fresh pair.
    SetUp();
    // Only one setting of the pair is spoiled per case, so an exception can name just that one
    // type.
    c.Spoil();
    try {
      ItemProto();
      ContainerProto();
      ADD_FAILURE() << c.TypeName << ": no exception";
    } catch (const EovAssertError& error) {
      EXPECT_EQ(error.Message(), Format(SUnknownValue, c.TypeName));
    }
  }
}

// A zero margin (Top) and a margin never set (Right) both stay undefined, while a nonzero one
// (Left, 1) is written. Flex shrink is never set here and reads back as 0. The other written
// values come back exactly as given.
TEST_F(FlexManagerStyleTest, SetValuesAreWrittenAndZerosLeaveYogasDefaults) {
  FItem->Margins.SetLeft(1);
  FItem->Margins.SetTop(0);
  FItem->Margins.SetStart(5);
  FItem->Margins.SetEnd(6);
  FItem->Alignment.SetFlexBasis(30);
  FItem->Alignment.SetFlexGrow(2);
  FItem->Constraints.SetMinHeight(3);
  FItem->Constraints.SetMaxWidth(400);
  TYogaNode& proto = ItemProto();
  EXPECT_EQ(proto.GetMargin(YGEdgeLeft).value, 1);
  EXPECT_EQ(proto.GetMargin(YGEdgeTop).unit, YGUnitUndefined);
  EXPECT_EQ(proto.GetMargin(YGEdgeRight).unit, YGUnitUndefined);
  // Start and End go to Yoga as stored, for Yoga to resolve.
  EXPECT_EQ(proto.GetMargin(YGEdgeStart).value, 5);
  EXPECT_EQ(proto.GetMargin(YGEdgeEnd).value, 6);
  EXPECT_EQ(YGNodeStyleGetFlexBasis(proto.NativePointer()).value, 30);
  EXPECT_EQ(proto.GetFlexGrow(), 2);
  EXPECT_EQ(proto.GetFlexShrink(), 0);  // Yoga's default: nothing written
  EXPECT_EQ(proto.GetMinHeigth().value, 3);
  EXPECT_EQ(proto.GetMaxWidth().value, 400);
  EXPECT_EQ(proto.GetMinWidth().unit, YGUnitUndefined);
  EXPECT_EQ(proto.GetMaxHeight().unit, YGUnitUndefined);
  // Nothing lingers from an earlier translation.
  FItem->Margins.SetLeft(0);
  FItem->Alignment.SetFlexGrow(0);
  TYogaNode& again = ItemProto();
  EXPECT_EQ(again.GetMargin(YGEdgeLeft).unit, YGUnitUndefined);
  EXPECT_EQ(again.GetFlexGrow(), 0);
}

// Either condition alone withholds the margin. Alignment with margins is turned off for a relative
// item, and then the item is made absolute while it still aligns with margins.
TEST_F(FlexManagerStyleTest, MarginsOnlyForRelativeControlsThatAlignWithThem) {
  FItem->Margins.SetLeft(4);
  FItem->AlignWithMargins = false;
  EXPECT_EQ(ItemProto().GetMargin(YGEdgeLeft).unit, YGUnitUndefined);
  FItem->AlignWithMargins = true;
  FItem->PositionMode = TovPositionMode::Absolute;
  EXPECT_EQ(ItemProto().GetMargin(YGEdgeLeft).unit, YGUnitUndefined);
}

// A hidden relative item is written as absolute so that it leaves the flow. Its margin (2) and
// grow (1) are still written. Its defined left anchor is not, because its own mode is still
// relative.
TEST_F(FlexManagerStyleTest, AnInvisibleRelativeControlLeavesTheFlowWithItsItemSettings) {
  FItem->Visible = false;
  FItem->Margins.SetTop(2);
  FItem->Alignment.SetFlexGrow(1);
  FItem->Anchors.SetLeftDefined(7);
  TYogaNode& proto = ItemProto();
  EXPECT_EQ(proto.GetPositionType(), YGPositionTypeAbsolute);
  EXPECT_EQ(proto.GetMargin(YGEdgeTop).value, 2);
  EXPECT_EQ(proto.GetFlexGrow(), 1);
  EXPECT_EQ(proto.GetPosition(YGEdgeLeft).unit, YGUnitUndefined);
}

// A defined anchor is written even when its value is 0, with unit point. A value stored without
// defining the anchor (Right, 3) stays undefined. End passes through as stored. Align self stays
// Auto for an absolute item.
TEST_F(FlexManagerStyleTest, DefinedAnchorsAreWrittenForAbsoluteControlsZeroIncluded) {
  FItem->PositionMode = TovPositionMode::Absolute;
  FItem->Anchors.SetLeft(0);
  FItem->Anchors.SetTop(9);
  FItem->Anchors.SetRight(3);  // a value without its anchor defined
  FItem->Anchors.SetEndDefined(4);
  TYogaNode& proto = ItemProto();
  EXPECT_EQ(proto.GetPosition(YGEdgeLeft).unit, YGUnitPoint);
  EXPECT_EQ(proto.GetPosition(YGEdgeLeft).value, 0);
  EXPECT_EQ(proto.GetPosition(YGEdgeTop).value, 9);
  EXPECT_EQ(proto.GetPosition(YGEdgeRight).unit, YGUnitUndefined);
  EXPECT_EQ(proto.GetPosition(YGEdgeEnd).value, 4);
  EXPECT_EQ(proto.GetAlignSelf(), YGAlignAuto);
}

// The checks read the first five arguments as left, top, right, bottom and start. The zero top is
// left undefined, as zero margins are.
TEST_F(FlexManagerStyleTest, AContainersPaddingIsWrittenPerEdge) {
  FContainer->Padding.SetValues(1, 0, 3, 4, 5, 0);
  TYogaNode& proto = ContainerProto();
  EXPECT_EQ(proto.GetPadding(YGEdgeLeft).value, 1);
  EXPECT_EQ(proto.GetPadding(YGEdgeTop).unit, YGUnitUndefined);
  EXPECT_EQ(proto.GetPadding(YGEdgeRight).value, 3);
  EXPECT_EQ(proto.GetPadding(YGEdgeBottom).value, 4);
  EXPECT_EQ(proto.GetPadding(YGEdgeStart).value, 5);
}

// The content node is the first child of the scroll container's tree node. Unlike a proto node, it
// receives every padding edge, so setting left back to 0 shows up as 0 in both the style and the
// computed layout. Its width and height are 120 and 80, taken from ContentSize.
TEST_F(FlexManagerStyleTest, TheContentNodeTakesEveryPaddingEdgeSoAnEdgeCanReturnToZero) {
  Owned<TFakeContentContainer> scroll = Make<TFakeContentContainer>("S");
  scroll->ContentSize = {120, 80};
  scroll->Padding.SetLeft(8);
  scroll->Realign();
  TYogaNode* content = FlexManager().GetTreeNode(scroll.get())->GetChildAt(0);
  EXPECT_EQ(YGNodeStyleGetPadding(content->NativePointer(), YGEdgeLeft).value, 8);
  EXPECT_EQ(content->GetWidth().value, 120);
  EXPECT_EQ(content->GetHeigth().value, 80);
  // A single Realign asks for the content size twice, once for the width and once for the height.
  EXPECT_EQ(scroll->ContentSizeQuestions, 2);  // once per side
  scroll->Padding.SetLeft(0);
  scroll->Realign();
  EXPECT_EQ(YGNodeStyleGetPadding(content->NativePointer(), YGEdgeLeft).value, 0);
  EXPECT_EQ(YGNodeLayoutGetPadding(content->NativePointer(), YGEdgeLeft), 0);
}

// Only "3:4" gives a ratio, 3 / 4 = 0.75. A negative part, a zero numerator or an empty string
// must all leave the aspect ratio as NaN.
TEST_F(FlexManagerStyleTest, OnlyAFinitePositiveAspectRatioReachesYoga) {
  const struct {
    const char* Ratio;
    float Expected;  // NaN: none
  } cases[] = {{"3:4", 0.75f}, {"3:-4", NAN}, {"0:5", NAN}, {"", NAN}};
  for (const auto& c : cases) {
    // Setting a valid ratio first in every round proves that an invalid ratio clears the cached
    // 16:9 rather than leaving it in force.
    FItem->FlexSize().SetAspectRatio("16:9");  // a valid ratio first, cached
    FItem->FlexSize().SetAspectRatio(c.Ratio);
    const float written = ItemProto().GetAspectRatio();
    if (std::isnan(c.Expected))
      EXPECT_TRUE(std::isnan(written)) << c.Ratio << " gave " << written;
    else
      EXPECT_FLOAT_EQ(written, c.Expected) << c.Ratio;
  }
}

// Which sides Yoga computes

struct TFixedCase {
  // Setup adjusts the item after it has been added. The two flags state whether that side is
  // fixed, written by the framework, rather than computed by Yoga.
  const char* Name;
  TovFlexDirection Direction;
  TovAlignItems AlignItems;
  std::function<void(TFakeFlexControl&)> Setup;
  bool WidthFixed;
  bool HeightFixed;
};

// For relative items the table shows growth or a valid ratio freeing the main-axis side: height in
// a column, width in a row. Stretch, from the items or from the item itself, frees the cross-axis
// side. An align-self of Center, FlexEnd or FlexStart keeps the cross side fixed even when the
// items stretch. A 0:5 ratio counts as no ratio. The absolute rows are cases of anchors alone,
// with the item's flex settings untouched.
TEST_F(FlexManagerStyleTest, FixedSidesFollowTheContainerDirectionAndTheItemSettings) {
  using D = TovFlexDirection;
  using I = TovAlignItems;
  const auto none = [](TFakeFlexControl&) {};
  const auto grow = [](TFakeFlexControl& c) { c.Alignment.SetFlexGrow(1); };
  const auto ratio = [](TFakeFlexControl& c) { c.FlexSize().SetAspectRatio("1:1"); };
  const auto badRatio = [](TFakeFlexControl& c) { c.FlexSize().SetAspectRatio("0:5"); };
  const auto self = [](TovAlignSelf value) {
    return [value](TFakeFlexControl& c) { c.Alignment.SetAlignSelf(value); };
  };
  const auto absolute = [](std::function<void(TovRelativePosition&)> anchors) {
    return [anchors](TFakeFlexControl& c) {
      c.PositionMode = TovPositionMode::Absolute;
      // Every absolute case starts from an empty set of defined anchors, so only the anchors its
      // own lambda defines take part.
      c.Anchors.SetDefinedValues({});
      anchors(c.Anchors);
    };
  };
  const TFixedCase cases[] = {
      {"column grow 0", D::Column, I::FlexStart, none, true, true},
      {"column grow 1", D::Column, I::FlexStart, grow, true, false},
      {"column ratio", D::Column, I::FlexStart, ratio, true, false},
      {"column ratio 0:5 is none", D::Column, I::FlexStart, badRatio, true, true},
      {"column stretch items", D::ColumnReverse, I::Stretch, none, false, true},
      {"column self stretch", D::Column, I::Center, self(TovAlignSelf::Stretch), false, true},
      {"column self center", D::Column, I::Stretch, self(TovAlignSelf::Center), true, true},
      {"column self end", D::Column, I::Stretch, self(TovAlignSelf::FlexEnd), true, true},
      {"row grow 1", D::Row, I::FlexStart, grow, false, true},
      {"row reverse ratio", D::RowReverse, I::FlexStart, ratio, false, true},
      {"row stretch items", D::Row, I::Stretch, none, true, false},
      {"row items center", D::Row, I::Center, none, true, true},
      {"row items end", D::Row, I::FlexEnd, none, true, true},
      {"row self start", D::Row, I::Stretch, self(TovAlignSelf::FlexStart), true, true},
      {"absolute left top", D::Row, I::Stretch,
       absolute([](auto& a) { a.SetLeftDefined(0).SetTopDefined(0); }), true, true},
      {"absolute top bottom", D::Row, I::Stretch,
       absolute([](auto& a) { a.SetTopDefined(0).SetBottomDefined(0); }), false, false},
      {"absolute no anchor", D::Column, I::FlexStart, absolute([](auto&) {}), false, false},
      {"absolute right only", D::Column, I::FlexStart,
       absolute([](auto& a) { a.SetRightDefined(0); }), true, false},
  };
  // A fresh container per case keeps direction, alignment and item settings from carrying over
  // between rows of the table.
  for (const TFixedCase& c : cases) {
    Owned<TFakeFlexContainer> container = MakeContainer("P", 300, 200, c.Direction);
    container->ChildrenAlignment.SetAlignItems(c.AlignItems);
    TFakeFlexControl* item = container->Add(MakeItem("A", 50, 40));
    c.Setup(*item);
    EXPECT_EQ(TovFlexManager::IsWidthFixed(item), c.WidthFixed) << c.Name;
    EXPECT_EQ(TovFlexManager::IsHeightFixed(item), c.HeightFixed) << c.Name;
  }
}

// Growth does not free any side for a control without a parent, nor for the child of a plain
// control that is not a flex container.
TEST_F(FlexManagerStyleTest, ARootOrAChildOfAPlainControlHasBothSidesFixed) {
  Owned<TFakeFlexControl> root = Make<TFakeFlexControl>("R");
  root->Alignment.SetFlexGrow(1);
  EXPECT_TRUE(TovFlexManager::IsWidthFixed(root.get()));
  EXPECT_TRUE(TovFlexManager::IsHeightFixed(root.get()));
  TFakeFlexControl* child = root->Add(MakeItem("A", 10, 10));
  child->Alignment.SetFlexGrow(1);
  EXPECT_TRUE(TovFlexManager::IsWidthFixed(child));
  EXPECT_TRUE(TovFlexManager::IsHeightFixed(child));
}

// In a stretching row, the item's width (50) is written and its height is left Auto for Yoga. The
// earlier pass stretched the height to 200.
TEST_F(FlexManagerStyleTest, OnlyFixedSidesAreWrittenAndAutosizedOnesAreMeasured) {
  FContainer->ChildrenAlignment.SetAlignItems(TovAlignItems::Stretch);
  FItem->Alignment.SetFlexGrow(0);
  // In a stretching row the width is fixed, the height computed (the pass
  // that hung the item stretched it to the row's 200).
  TYogaNode& proto = ItemProto();
  EXPECT_EQ(proto.GetWidth().value, 50);
  EXPECT_EQ(proto.GetHeigth().unit, YGUnitAuto);
  EXPECT_EQ(FItem->CurrentSize().Height(), 200);
  // With the width autosized, the written width comes from the measurement (70) instead of the
  // stored 50. The single measure call gets the width as unspecified with the stored 50 and the
  // height fixed at the stretched 200.
  FItem->Autosize = {TovSizeDimension::Width};
  FItem->Measured = {70, 33};
  EXPECT_EQ(ItemProto().GetWidth().value, 70);
  ASSERT_EQ(FItem->MeasureCalls.size(), 1u);
  EXPECT_EQ(FItem->MeasureCalls[0], "Unspecified 50, Fixed 200");
}

}  // namespace
}  // namespace ovr
