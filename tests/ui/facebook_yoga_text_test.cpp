// The Yoga node wrapper's text form, value and enumeration texts, the getters
// that answer from the wrapper's own flags, and values Yoga does not know.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>

#include "foundation/asserts.h"
#include "ui/facebook_yoga.h"

namespace ovr {
namespace {

// "TYogaNode{Self=\"0x<address>\"" as the text form starts.
std::string Head(const TYogaNode& node) {
  char address[32];
  // "%016" PRIXPTR writes the node's address as sixteen upper-case hex digits padded with zeros
  // (0x1A2B becomes "0000000000001A2B"), so the expected head is built per node.
  std::snprintf(address, sizeof address, "%016" PRIXPTR, reinterpret_cast<uintptr_t>(&node));
  return std::string("TYogaNode{Self=\"0x") + address + "\"";
}

// The parts every text ends with: a node whose alignments, direction, flex direction and wrap were
// never changed shows these defaults, then the closing brace.
constexpr const char* kDefaultTail =
    ", AlignItems=Stretch, AlignSelf=Auto, AlignContent=FlexStart, JustifyContent=FlexStart, "
    "Direction=Inherit, FlexDirection=Column, Wrap=NoWrap}";

class TLabel : public TObject {
 public:
  // This text is what the node shows after "Data=" once the label is set as its data.
  std::string ToString() const override { return "TLabel{Caption=\"OK\"}"; }
};

TEST(TYogaNodeText, AFreshNodeShowsOnlyTheAlwaysPresentParts) {
  TYogaNode node;
  // No "Flex=NaN": a flex that was never set is absent.
  EXPECT_TRUE(std::isnan(node.GetFlex()));
  // PositionType appears even though it was never set, right after the head, or after Data once
  // data is set.
  EXPECT_EQ(node.ToString(), Head(node) + ", PositionType=Relative" + kDefaultTail);
  TLabel label;
  node.SetData(&label);
  EXPECT_EQ(node.ToString(),
            Head(node) + ", Data=TLabel{Caption=\"OK\"}, PositionType=Relative" + kDefaultTail);
}

TEST(TYogaNodeText, GivenValuesAppearInOrder) {
  TYogaNode node;
  node.SetPositionType(YGPositionTypeAbsolute);
  node.SetPositionPercent(YGEdgeTop, 10);
  node.SetPosition(YGEdgeLeft, 5);
  node.SetPosition(YGEdgeAll, 1);
  node.SetWidthPercent(50);
  node.SetHeight(12.5f);
  node.SetFlex(1);
  node.SetFlexGrow(2);
  node.SetFlexShrink(0);
  node.SetAlignItems(YGAlignCenter);
  node.SetAlignSelf(YGAlignBaseline);
  node.SetAlignContent(YGAlignSpaceAround);
  node.SetJustifyContent(YGJustifySpaceEvenly);
  node.SetDirection(YGDirectionRTL);
  node.SetFlexDirection(YGFlexDirectionRowReverse);
  node.SetWrap(YGWrapWrapReverse);
  // Left comes before Top although Top was set first, so edges appear in a fixed order, not call
  // order; FlexShrink, set to 0, has no entry.
  EXPECT_EQ(node.ToString(),
            Head(node) +
                ", PositionType=Absolute, Left=5.00, Top=10.00%, All=1.00, Width=50.00%, "
                "Height=12.50, Flex=1.00, FlexGrow=2.00, AlignItems=Center, AlignSelf=Baseline, "
                "AlignContent=SpaceAround, JustifyContent=SpaceEvenly, Direction=RTL, "
                "FlexDirection=RowReverse, Wrap=WrapReverse}");

  node.SetWidthAuto();
  node.SetHeightAuto();
  // The searched piece needs Height=Auto to be followed straight by FlexGrow, so after a flex of 0
  // no Flex entry remains.
  node.SetFlex(0);
  const std::string text = node.ToString();
  EXPECT_NE(text.find(", Width=Auto, Height=Auto, FlexGrow=2.00, AlignItems="), std::string::npos)
      << text;
}

// Points and percents print with two decimals, percents with a trailing "%"; an auto value prints
// "Auto" whatever its number, here 7.
TEST(YGValueText, EveryUnit) {
  const struct {
    YGValue value;
    const char* text;
  } cases[] = {
      {kYGValueUndefined, "Undefined"},
      {YGValueCreate(2.5f, YGUnitPoint), "2.50"},
      {YGValueCreate(-50, YGUnitPercent), "-50.00%"},
      {YGValueCreate(7, YGUnitAuto), "Auto"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToString(c.value), c.text);
}

TEST(YogaEnumerationTexts, NamesAndValuesOutsideTheEnumeration) {
  EXPECT_EQ(ToString(YGPositionTypeAbsolute), "Absolute");
  EXPECT_EQ(ToString(YGEdgeHorizontal), "Horizontal");
  EXPECT_EQ(ToString(YGEdgeAll), "All");
  // A value outside the enumeration gives an empty text instead of raising.
  EXPECT_EQ(ToString(static_cast<YGEdge>(9)), "");
  EXPECT_EQ(ToString(YGAlignSpaceBetween), "SpaceBetween");
  EXPECT_EQ(ToString(YGJustifyFlexEnd), "FlexEnd");
  EXPECT_EQ(ToString(static_cast<YGJustify>(6)), "");
  EXPECT_EQ(ToString(YGDirectionLTR), "LTR");
  EXPECT_EQ(ToString(static_cast<YGDirection>(3)), "");
  EXPECT_EQ(ToString(YGFlexDirectionColumnReverse), "ColumnReverse");
  EXPECT_EQ(ToString(YGWrapNoWrap), "NoWrap");
  EXPECT_EQ(ToString(static_cast<YGWrap>(3)), "");
}

TEST(TYogaNodeStyle, EdgeGettersAnswerUndefinedUntilTheirKindIsSet) {
  TYogaNode node;
  const auto isUndefined = [](YGValue v) { return v.unit == YGUnitUndefined; };
  // Before any margin is set the answer comes from the wrapper, not Yoga: an undefined unit with
  // the number 0.
  EXPECT_EQ(node.GetMargin(YGEdgeTop).value, 0);  // the wrapper's own undefined value
  EXPECT_TRUE(isUndefined(node.GetMargin(YGEdgeTop)));
  EXPECT_TRUE(isUndefined(node.GetPadding(YGEdgeLeft)));
  // Likewise -1 stands for a border never set; once one border is set, an unset edge gives Yoga's
  // NaN.
  EXPECT_EQ(node.GetBorder(YGEdgeLeft), -1);
  EXPECT_TRUE(isUndefined(node.GetPosition(YGEdgeLeft)));

  node.SetMargin(YGEdgeTop, 5);
  node.SetPaddingPercent(YGEdgeLeft, 10);
  node.SetBorder(YGEdgeLeft, 2);
  node.SetPosition(YGEdgeRight, 3);
  EXPECT_EQ(node.GetMargin(YGEdgeTop).value, 5);
  EXPECT_EQ(node.GetMargin(YGEdgeTop).unit, YGUnitPoint);
  // Yoga's answer for an edge that was not set: still undefined.
  EXPECT_TRUE(isUndefined(node.GetMargin(YGEdgeBottom)));
  EXPECT_EQ(node.GetPadding(YGEdgeLeft).unit, YGUnitPercent);
  EXPECT_EQ(node.GetBorder(YGEdgeLeft), 2);
  EXPECT_TRUE(std::isnan(node.GetBorder(YGEdgeTop)));
  EXPECT_EQ(node.GetPosition(YGEdgeRight).value, 3);
  EXPECT_TRUE(isUndefined(node.GetPosition(YGEdgeLeft)));

  // Automatic padding marks the padding as set and leaves Yoga's value.
  TYogaNode other;
  other.SetPaddingAuto(YGEdgeTop);
  // Auto padding still reads back as undefined, now with a NaN number: the wrapper's flag is set,
  // so the answer is Yoga's and not the wrapper's 0.
  EXPECT_TRUE(isUndefined(other.GetPadding(YGEdgeTop)));
  EXPECT_TRUE(std::isnan(other.GetPadding(YGEdgeTop).value));
}

TEST(TYogaNodeStyle, SizesAndRatiosPassThrough) {
  TYogaNode node;
  node.SetMinWidthPercent(10);
  node.SetMaxWidth(200);
  node.SetMinHeigth(5);
  node.SetMaxHeightPercent(90);
  node.SetHeightPercent(40);
  node.SetAspectRatio(1.5f);
  node.SetFlexBasisAuto();
  // Each getter returns what its setter gave, unit included; overflow starts as visible.
  EXPECT_EQ(node.GetMinWidth().unit, YGUnitPercent);
  EXPECT_EQ(node.GetMaxWidth().value, 200);
  EXPECT_EQ(node.GetMinHeigth().value, 5);
  EXPECT_EQ(node.GetMaxHeight().unit, YGUnitPercent);
  EXPECT_EQ(node.GetHeigth().value, 40);
  EXPECT_EQ(node.GetAspectRatio(), 1.5f);
  EXPECT_EQ(node.GetOverflow(), YGOverflowVisible);
  node.SetOverflow(YGOverflowScroll);
  EXPECT_EQ(node.GetOverflow(), YGOverflowScroll);
}

TEST(TYogaNodeStyle, ValuesYogaDoesNotKnowRaise) {
  TYogaNode node;
  const YGEdge badEdge = static_cast<YGEdge>(9);
  const struct {
    std::function<void()> call;
    const char* typeName;
  } cases[] = {
      {[&] { node.SetMargin(badEdge, 1); }, "YGEdge"},
      {[&] { node.SetMarginAuto(badEdge); }, "YGEdge"},
      {[&] { node.SetPadding(badEdge, 1); }, "YGEdge"},
      {[&] { node.SetPaddingAuto(badEdge); }, "YGEdge"},
      {[&] { node.SetBorder(badEdge, 1); }, "YGEdge"},
      {[&] { node.SetPosition(badEdge, 1); }, "YGEdge"},
      {[&] { node.SetPositionPercent(badEdge, 1); }, "YGEdge"},
      {[&] { node.GetMargin(badEdge); }, "YGEdge"},
      {[&] { node.GetPosition(badEdge); }, "YGEdge"},
      {[&] { node.SetDirection(static_cast<YGDirection>(3)); }, "YGDirection"},
      {[&] { node.SetJustifyContent(static_cast<YGJustify>(7)); }, "YGJustify"},
      {[&] { node.SetWrap(static_cast<YGWrap>(3)); }, "YGWrap"},
      {[&] { node.SetOverflow(static_cast<YGOverflow>(3)); }, "YGOverflow"},
  };
  // Each call gets a value outside its enumeration and must raise EovAssertError; a call that
  // returns normally counts as a failure for its type name.
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.typeName << ": nothing raised";
    } catch (const EovAssertError& e) {
      // The message names the refused enumeration type in quotes.
      EXPECT_EQ(e.Message(), std::string("Неизвестное значение: type=\"") + c.typeName + "\"");
    }
  }
  // Nothing reached the node.
  EXPECT_EQ(node.ToString(), Head(node) + ", PositionType=Relative" + kDefaultTail);
  // The border still answers the wrapper's -1, so the refused SetBorder did not even mark the
  // border as set.
  EXPECT_EQ(node.GetBorder(YGEdgeLeft), -1);
}

// Collects what Yoga's logger is given.
std::string gLogged;

// Formats each message into a 4096-byte buffer and appends it; vsnprintf cuts longer messages, and
// the full length it returns is passed back to Yoga.
int CollectLog(YGConfigRef, YGNodeRef, YGLogLevel, const char* format, va_list args) {
  char buffer[4096];
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  gLogged += buffer;
  return length;
}

TEST(TYogaNodeText, PrintGoesToTheConfigurationsLogger) {
  const YGConfigRef config = YGConfigNew();
  YGConfigSetLogger(config, &CollectLog);
  {
    TYogaNode root(config), child(config);
    root.AddChild(&child);
    root.SetWidth(40);
    // The layout is computed first so that Print has figures to show: the root is 40 wide and,
    // with no heights given, 0 high.
    root.CalculateLayout(YGUndefined, YGUndefined);
    // Cleared after the layout so that only Print's output is searched.
    gLogged.clear();
    root.Print();
  }
  // The config is freed only after the block has destroyed both nodes that use it.
  YGConfigFree(config);
  EXPECT_NE(gLogged.find("width: 40px"), std::string::npos) << gLogged;
  EXPECT_NE(gLogged.find("<div layout=\"width: 40; height: 0; top: 0; left: 0;\""),
            std::string::npos)
      << gLogged;
}

TEST(TYogaNodeLayoutFlag, NewUntilSeen) {
  TYogaNode node;
  // A fresh node reports a new layout until MarkLayoutSeen clears the wrapper's flag; a layout
  // pass does not set it again.
  EXPECT_TRUE(node.HasNewLayout());
  node.MarkLayoutSeen();
  EXPECT_FALSE(node.HasNewLayout());
  node.CalculateLayout(10, 10);
  EXPECT_FALSE(node.HasNewLayout());  // the flag is the wrapper's, not Yoga's
}

}  // namespace
}  // namespace ovr
