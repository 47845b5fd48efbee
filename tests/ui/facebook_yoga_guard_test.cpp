// What Yoga cannot lay out ends the process inside Yoga; through the wrapper
// the same steps either lay out or raise. Each death test shows the raw
// sequence aborting, then runs it through the wrapper; a seeded run of random
// wrapper calls over small trees is the net for sequences nobody listed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "ui/facebook_yoga.h"

namespace ovr {
namespace {

// Used both as a layout space and as a style value; the wrapper lays out an infinite space as
// unbounded space, as the test of infinite space below shows.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Yoga's C interface reads a NaN space as undefined; in the tables here NaN also marks a value
// that is not set, or a ratio that is not kept.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Yoga's assertion on the sizes a node is laid out with.
constexpr const char* kIndefinite = "is indefinite so (width|height)MeasureMode must be";

// A root and one child, through the wrapper or through Yoga's C interface.
struct TSequence {
  // Handed to SCOPED_TRACE, so a failing entry names itself.
  const char* Name;
  // Builds the sequence on bare Yoga nodes; it is only run inside EXPECT_DEATH, where the abort
  // happens away from the test's own process.
  std::function<void(YGNodeRef root, YGNodeRef child)> Raw;
  // Must take the same steps as Raw through TYogaNode, or the test would hold the wrapper to a
  // different sequence than the one shown to abort.
  std::function<void(TYogaNode& root, TYogaNode& child)> Wrapped;
  // Width and Height are the space handed to the layout; NaN leaves that side undefined and
  // infinity asks for unbounded space.
  float Width;
  float Height;
};

// Every entry here must end Yoga with the kIndefinite assertion, since the death test expects that
// message for each one.
const TSequence kSequences[] = {
    {"a percent margin with an undefined root",
     [](YGNodeRef, YGNodeRef child) { YGNodeStyleSetMarginPercent(child, YGEdgeTop, 10); },
     [](TYogaNode&, TYogaNode& child) { child.SetMarginPercent(YGEdgeTop, 10); }, kNaN, kNaN},
    {"a zero width with an aspect ratio of zero",
     [](YGNodeRef, YGNodeRef child) {
       // The same pair through the wrapper lays out to a 0 by 0 child, because the wrapper unsets
       // an aspect ratio of zero.
       YGNodeStyleSetWidth(child, 0);
       YGNodeStyleSetAspectRatio(child, 0);
     },
     [](TYogaNode&, TYogaNode& child) {
       child.SetWidth(0);
       child.SetAspectRatio(0);
     },
     100, 100},
    {"a zero height with an infinite aspect ratio",
     [](YGNodeRef, YGNodeRef child) {
       YGNodeStyleSetHeight(child, 0);
       YGNodeStyleSetAspectRatio(child, kInfinity);
     },
     [](TYogaNode&, TYogaNode& child) {
       child.SetHeight(0);
       child.SetAspectRatio(kInfinity);
     },
     100, 100},
    {"a zero percent root width in an infinite width",
     [](YGNodeRef root, YGNodeRef) { YGNodeStyleSetWidthPercent(root, 0); },
     [](TYogaNode& root, TYogaNode&) { root.SetWidthPercent(0); }, kInfinity, kNaN},
};

// Builds a root with one child, applies the raw steps and lays out left to right; the free at the
// end is only reached when Yoga does not abort.
void LayOutRaw(const TSequence& sequence) {
  const YGNodeRef root = YGNodeNew();
  const YGNodeRef child = YGNodeNew();
  YGNodeInsertChild(root, child, 0);
  sequence.Raw(root, child);
  YGNodeCalculateLayout(root, sequence.Width, sequence.Height, YGDirectionLTR);
  YGNodeFreeRecursive(root);
}

using TYogaNodeGuardDeathTest = ::testing::Test;

// Each sequence is first shown to abort in Yoga, so the wrapper's run below is proven to cover a
// real abort and not a harmless case.
TEST_F(TYogaNodeGuardDeathTest, SequencesThatAbortInsideYogaLayOutOrRaiseThroughTheWrapper) {
  // The threadsafe style runs the death statement in a freshly started copy of the test program
  // instead of a plain fork, which is sturdier when threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const TSequence& sequence : kSequences) {
    SCOPED_TRACE(sequence.Name);
    // The matcher is a regular expression, so the alternation in kIndefinite accepts either the
    // width or the height form of the message.
    EXPECT_DEATH(LayOutRaw(sequence), kIndefinite);
    TYogaNode root, child;
    root.AddChild(&child);
    // Either outcome passes: the layout completes or the wrapper throws an Exception; reaching the
    // next entry proves the process survived.
    try {
      sequence.Wrapped(root, child);
      root.CalculateLayout(sequence.Width, sequence.Height);
    } catch (const Exception&) {
      // A refusal is an answer too; only the process must survive.
    }
  }
}

TEST(TYogaNodeGuard, AnAspectRatioOfZeroOrInfinityIsUnsetAndOthersStayFinite) {
  const struct {
    float ratio;
    // A NaN here means the ratio must read back as NaN, that is, unset.
    float kept;  // NaN: none
  } cases[] = {{0, kNaN},    {-0.0f, kNaN}, {kInfinity, kNaN}, {-kInfinity, kNaN}, {kNaN, kNaN},
               {0.5f, 0.5f}, {-2, -2},      {1e30f, 1e8f},     {-1e-30f, -1e-8f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratio);
    TYogaNode node;
    // Setting 2 first shows that a refused ratio also clears an earlier one instead of leaving it
    // in place.
    node.SetAspectRatio(2);
    node.SetAspectRatio(c.ratio);
    // NaN never compares equal to itself, so the unset cases are checked with isnan instead of
    // EXPECT_FLOAT_EQ.
    if (std::isnan(c.kept))
      EXPECT_TRUE(std::isnan(node.GetAspectRatio())) << node.GetAspectRatio();
    else
      EXPECT_FLOAT_EQ(node.GetAspectRatio(), c.kept);
  }
  // The zero width with a zero ratio that aborts raw Yoga in kSequences lays out through the
  // wrapper, giving the child a size of 0 by 0.
  TYogaNode root, child;
  root.AddChild(&child);
  child.SetWidth(0);
  child.SetAspectRatio(0);
  root.CalculateLayout(100, 100);
  EXPECT_EQ(child.Size().cx, 0);
  EXPECT_EQ(child.Size().cy, 0);
}

// Each setter maps an out-of-range length onto something Yoga accepts, and the result differs per
// kind of value.
TEST(TYogaNodeGuard, LengthsBeyondTheWrappersRangeAreClamped) {
  TYogaNode node;
  // 3e38 is above kYGMaxPoints, so the stored width is kYGMaxPoints itself.
  node.SetWidth(3e38f);
  EXPECT_EQ(node.GetWidth().value, kYGMaxPoints);
  // An infinite margin is not clamped but dropped, leaving the margin undefined.
  node.SetMargin(YGEdgeTop, -kInfinity);
  EXPECT_EQ(node.GetMargin(YGEdgeTop).unit, YGUnitUndefined);
  node.SetFlexGrow(kInfinity);
  EXPECT_LT(node.GetFlexGrow(), kInfinity);
  // A NaN percent leaves the height unset instead of storing a NaN percent; the getter's spelling
  // is the wrapper's own.
  node.SetHeightPercent(kNaN);
  EXPECT_EQ(node.GetHeigth().unit, YGUnitUndefined);
}

// Raw Yoga aborts on a zero percent root width in an infinite width; here the wrapper lays it out
// and the root takes the child's 30 by 20.
TEST(TYogaNodeGuard, InfiniteSpaceIsLaidOutAsUnboundedSpace) {
  TYogaNode root, child;
  root.AddChild(&child);
  root.SetWidthPercent(0);
  child.SetWidth(30);
  child.SetHeight(20);
  root.CalculateLayout(kInfinity, -kInfinity);
  EXPECT_EQ(root.Size().cx, 30);
  EXPECT_EQ(root.Size().cy, 20);
}

// The styles of one node of a chain root -> middle -> leaf that decide
// whether Yoga knows the width a margin in percent is a percent of.
struct TWidthStyle {
  // Each NaN float here means the style is not set, and both Apply overloads then skip that
  // setter.
  float Width = kNaN;
  float MaxWidth = kNaN;
  float Height = kNaN;
  bool Absolute = false;
  bool HorizontalAnchors = false;  ///< left 0 and right 0
  bool Row = false;
  bool Scrolls = false;
  bool PercentMargin = false;  ///< 10 % on every edge
};

// Applied once through the wrapper, once through Yoga's C interface, so that
// the wrapper's layout can be held against Yoga's own numbers.
void Apply(const TWidthStyle& style, TYogaNode& node) {
  // Both overloads must set the same styles in the same order, since the percent margin test
  // requires the wrapper's rectangles to equal the bare Yoga ones.
  if (!std::isnan(style.Width)) node.SetWidth(style.Width);
  if (!std::isnan(style.MaxWidth)) node.SetMaxWidth(style.MaxWidth);
  if (!std::isnan(style.Height)) node.SetHeight(style.Height);
  if (style.Absolute) node.SetPositionType(YGPositionTypeAbsolute);
  if (style.HorizontalAnchors) {
    node.SetPosition(YGEdgeLeft, 0);
    node.SetPosition(YGEdgeRight, 0);
  }
  if (style.Row) node.SetFlexDirection(YGFlexDirectionRow);
  if (style.Scrolls) node.SetOverflow(YGOverflowScroll);
  if (style.PercentMargin) node.SetMarginPercent(YGEdgeAll, 10);
}
void Apply(const TWidthStyle& style, YGNodeRef node) {
  if (!std::isnan(style.Width)) YGNodeStyleSetWidth(node, style.Width);
  if (!std::isnan(style.MaxWidth)) YGNodeStyleSetMaxWidth(node, style.MaxWidth);
  if (!std::isnan(style.Height)) YGNodeStyleSetHeight(node, style.Height);
  if (style.Absolute) YGNodeStyleSetPositionType(node, YGPositionTypeAbsolute);
  if (style.HorizontalAnchors) {
    YGNodeStyleSetPosition(node, YGEdgeLeft, 0);
    YGNodeStyleSetPosition(node, YGEdgeRight, 0);
  }
  if (style.Row) YGNodeStyleSetFlexDirection(node, YGFlexDirectionRow);
  if (style.Scrolls) YGNodeStyleSetOverflow(node, YGOverflowScroll);
  if (style.PercentMargin) YGNodeStyleSetMarginPercent(node, YGEdgeAll, 10);
}

struct TPercentMarginCase {
  const char* Name;
  TWidthStyle Root, Middle, Leaf;
  float Width;  ///< of the space; the height is 100
  // When true the wrapper must throw and the death test below must see Yoga abort; when false the
  // wrapper's layout must match Yoga's numbers exactly.
  bool Refused;
};

// A margin in percent lays out wherever Yoga knows the width it is a percent
// of, with Yoga's own numbers; it is refused only where Yoga would abort.
const TPercentMarginCase kPercentMarginCases[] = {
    {"in a defined space", {}, {}, {.PercentMargin = true}, 200, false},
    {"under a root of fixed width", {.Width = 200}, {.PercentMargin = true}, {}, kNaN, false},
    {"in a column that scrolls", {.Scrolls = true}, {}, {.PercentMargin = true}, 200, false},
    {"below an item of fixed width in a row that scrolls",
     {.Row = true, .Scrolls = true},
     {.Width = 100},
     {.PercentMargin = true},
     200,
     false},
    {"below an absolute node of fixed size",
     {},
     {.Width = 100, .Height = 100, .Absolute = true},
     {.PercentMargin = true},
     200,
     false},
    {"below an absolute node anchored left and right",
     {},
     {.Absolute = true, .HorizontalAnchors = true},
     {.PercentMargin = true},
     200,
     false},
    {"on a fixed width below an absolute node in a column",
     {},
     {.Absolute = true},
     {.Width = 50, .PercentMargin = true},
     200,
     false},
    {"under a root of maximum width in unbounded space",
     {.MaxWidth = 200},
     {.PercentMargin = true},
     {},
     kNaN,
     false},
    {"below a node of fixed width under an undefined root",
     {},
     {.Width = 100},
     {.PercentMargin = true},
     kNaN,
     false},
    // Refused: Yoga would end the process.
    {"on the root of an undefined space",
     {.Height = 10, .PercentMargin = true},
     {},
     {},
     kNaN,
     true},
    {"under an undefined root", {}, {.PercentMargin = true}, {}, kNaN, true},
    {"below an item without width in a row that scrolls",
     {.Row = true, .Scrolls = true},
     {},
     {.PercentMargin = true},
     200,
     true},
    {"below an absolute node in a row",
     {.Row = true},
     {.Absolute = true},
     {.PercentMargin = true},
     200,
     true},
    {"on a fixed width below an absolute node in a column of no width",
     {},
     {.Absolute = true},
     {.Width = 50, .PercentMargin = true},
     0,
     true},
};

// The chain laid out by Yoga alone; aborts where Yoga does.
std::vector<TRectF> LayOutRaw(const TPercentMarginCase& c) {
  // nodes[0] is the root, nodes[1] the middle and nodes[2] the leaf, the same order the expected
  // rectangles are indexed in.
  const YGNodeRef nodes[] = {YGNodeNew(), YGNodeNew(), YGNodeNew()};
  YGNodeInsertChild(nodes[0], nodes[1], 0);
  YGNodeInsertChild(nodes[1], nodes[2], 0);
  Apply(c.Root, nodes[0]);
  Apply(c.Middle, nodes[1]);
  Apply(c.Leaf, nodes[2]);
  // The height is always 100; only the width of the space changes between cases.
  YGNodeCalculateLayout(nodes[0], c.Width, 100, YGDirectionLTR);
  std::vector<TRectF> bounds;
  for (const YGNodeRef node : nodes) {
    // Yoga's left and top are relative to the parent, and the rectangle is stored as left, top,
    // right, bottom.
    const float left = YGNodeLayoutGetLeft(node), top = YGNodeLayoutGetTop(node);
    bounds.push_back(
        {left, top, left + YGNodeLayoutGetWidth(node), top + YGNodeLayoutGetHeight(node)});
  }
  YGNodeFreeRecursive(nodes[0]);
  return bounds;
}

TEST(TYogaNodeGuard, APercentMarginLaysOutWhereYogaKnowsItsWidthAndIsRefusedElsewhere) {
  for (const TPercentMarginCase& c : kPercentMarginCases) {
    SCOPED_TRACE(c.Name);
    TYogaNode root, middle, leaf;
    root.AddChild(&middle);
    middle.AddChild(&leaf);
    Apply(c.Root, root);
    Apply(c.Middle, middle);
    Apply(c.Leaf, leaf);
    // A refused case is never laid out raw here, since that would abort this process.
    if (c.Refused) {
      EXPECT_THROW(root.CalculateLayout(c.Width, 100), Exception);
      continue;
    }
    root.CalculateLayout(c.Width, 100);
    // Only reached for cases Yoga lays out, so this raw run cannot end the test program.
    const std::vector<TRectF> expected = LayOutRaw(c);
    const TYogaNode* const nodes[] = {&root, &middle, &leaf};
    for (size_t i = 0; i < 3; ++i) {
      const TPointF position = nodes[i]->Position();
      const TSizeF size = nodes[i]->Size();
      // Exact equality holds because both paths run Yoga on the same styles; any change the guard
      // makes to such a layout shows up here.
      EXPECT_EQ((TRectF{position.X, position.Y, position.X + size.cx, position.Y + size.cy}),
                expected[i])
          << "node " << i;
      // Guards against a refusal that was turned into an infinite or NaN size instead of a throw.
      EXPECT_TRUE(std::isfinite(size.cx) && std::isfinite(size.cy)) << "node " << i;
    }
  }
}

// Proves the guard refuses only where Yoga really aborts; together with the test above, every case
// in the table is shown to be on the right side.
TEST_F(TYogaNodeGuardDeathTest, WhatThePercentMarginGuardRefusesYogaAbortsOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const TPercentMarginCase& c : kPercentMarginCases) {
    if (!c.Refused) continue;
    SCOPED_TRACE(c.Name);
    EXPECT_DEATH(LayOutRaw(c), kIndefinite);
  }
}

// Random trees of up to six nodes, random styles from every setter (percent
// ones included) with ordinary and extreme values, laid out in random
// spaces. Refusals are fine; an abort ends the test program.
TEST(TYogaNodeGuard, RandomWrapperCallsNeverEndTheProcess) {
  // A fixed seed repeats the same calls on every run, so a round that aborts can be reproduced.
  std::mt19937 random(20261214);
  // Mixes ordinary lengths with signed zeros, tiny and huge magnitudes, infinities and NaN, so
  // every setter's clamping is hit.
  const float values[] = {0,      -0.0f, 1,     10,     50,        100,        -10,
                          1e-30f, 1e30f, 3e38f, -3e38f, kInfinity, -kInfinity, kNaN};
  const auto value = [&] { return values[random() % std::size(values)]; };
  // The range includes YGEdgeAll itself, so the all-edges form is drawn too.
  const auto edge = [&] { return static_cast<YGEdge>(random() % (YGEdgeAll + 1)); };
  const std::vector<std::function<void(TYogaNode&)>> setters = {
      [&](TYogaNode& n) { n.SetWidth(value()); },
      [&](TYogaNode& n) { n.SetWidthPercent(value()); },
      [&](TYogaNode& n) { n.SetWidthAuto(); },
      [&](TYogaNode& n) { n.SetHeight(value()); },
      [&](TYogaNode& n) { n.SetHeightPercent(value()); },
      [&](TYogaNode& n) { n.SetHeightAuto(); },
      [&](TYogaNode& n) { n.SetMinWidth(value()); },
      [&](TYogaNode& n) { n.SetMinWidthPercent(value()); },
      [&](TYogaNode& n) { n.SetMaxWidth(value()); },
      [&](TYogaNode& n) { n.SetMaxWidthPercent(value()); },
      [&](TYogaNode& n) { n.SetMinHeigth(value()); },
      [&](TYogaNode& n) { n.SetMinHeigthPercent(value()); },
      [&](TYogaNode& n) { n.SetMaxHeight(value()); },
      [&](TYogaNode& n) { n.SetMaxHeightPercent(value()); },
      [&](TYogaNode& n) { n.SetAspectRatio(value()); },
      [&](TYogaNode& n) { n.SetFlex(value()); },
      [&](TYogaNode& n) { n.SetFlexGrow(value()); },
      [&](TYogaNode& n) { n.SetFlexShrink(value()); },
      [&](TYogaNode& n) { n.SetFlexBasis(value()); },
      [&](TYogaNode& n) { n.SetFlexBasisPercent(value()); },
      [&](TYogaNode& n) { n.SetFlexBasisAuto(); },
      [&](TYogaNode& n) { n.SetMargin(edge(), value()); },
      [&](TYogaNode& n) { n.SetMarginPercent(edge(), value()); },
      [&](TYogaNode& n) { n.SetMarginAuto(edge()); },
      [&](TYogaNode& n) { n.SetPadding(edge(), value()); },
      [&](TYogaNode& n) { n.SetPaddingPercent(edge(), value()); },
      [&](TYogaNode& n) { n.SetBorder(edge(), value()); },
      [&](TYogaNode& n) { n.SetPosition(edge(), value()); },
      [&](TYogaNode& n) { n.SetPositionPercent(edge(), value()); },
      [&](TYogaNode& n) { n.SetFlexDirection(static_cast<YGFlexDirection>(random() % 4)); },
      [&](TYogaNode& n) { n.SetJustifyContent(static_cast<YGJustify>(random() % 6)); },
      [&](TYogaNode& n) { n.SetAlignItems(static_cast<YGAlign>(random() % 8)); },
      [&](TYogaNode& n) { n.SetAlignSelf(static_cast<YGAlign>(random() % 8)); },
      [&](TYogaNode& n) { n.SetAlignContent(static_cast<YGAlign>(random() % 8)); },
      [&](TYogaNode& n) { n.SetPositionType(static_cast<YGPositionType>(random() % 2)); },
      [&](TYogaNode& n) { n.SetWrap(static_cast<YGWrap>(random() % 3)); },
      [&](TYogaNode& n) { n.SetOverflow(static_cast<YGOverflow>(random() % 3)); },
      [&](TYogaNode& n) { n.SetDisplay(static_cast<YGDisplay>(random() % 2)); },
      [&](TYogaNode& n) { n.SetDirection(static_cast<YGDirection>(random() % 3)); },
  };
  // Counts rounds in which both layouts completed; rounds ending in a refusal do not count.
  int laidOut = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::unique_ptr<TYogaNode>> nodes;
    // Between 1 and 6 nodes per round.
    const size_t count = 1 + random() % 6;
    for (size_t i = 0; i < count; ++i) {
      nodes.push_back(std::make_unique<TYogaNode>());
      // Each node after the first goes under a random earlier node, so nodes[0] is always the root
      // and the tree has no cycles.
      if (i > 0) nodes[random() % i]->AddChild(nodes[i].get());
    }
    // Between 0 and 11 setter calls, each on a random node; zero calls lays out the default
    // styles.
    for (int call = 0, calls = static_cast<int>(random() % 12); call < calls; ++call)
      setters[random() % setters.size()](*nodes[random() % count]);
    try {
      // Both sides of the space are drawn from the same values, so NaN, negative and infinite
      // spaces are laid out too.
      nodes[0]->CalculateLayout(value(), value());
      // A second pass over the same tree takes Yoga's cached paths.
      nodes[random() % count]->SetWidth(value());
      nodes[0]->CalculateLayout(value(), value());
      ++laidOut;
    } catch (const Exception&) {
    }
  }
  EXPECT_GT(laidOut, 2000);  // the net catches only what it lays out
}

}  // namespace
}  // namespace ovr
