// The Yoga node wrapper lays trees out as Yoga itself does: each case builds
// one tree through the wrapper and the same tree through Yoga's C interface,
// and every node's computed rectangle must agree, besides one rectangle
// worked out by hand.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/facebook_yoga.h"

namespace ovr {
namespace {

// One style, applied alike to a wrapper node and to a plain Yoga node.
struct TStyle {
  // Each style carries two setters that must make the same change, one through the wrapper and one
  // through Yoga's C interface. A case applies Wrapper to its wrapper tree and Raw to its raw
  // tree, so two halves that disagree show up as a mismatch.
  std::function<void(TYogaNode&)> Wrapper;
  std::function<void(YGNodeRef)> Raw;
};

// Values are captured by copy, so a style lives on after the call that made it and can sit in the
// case table.
TStyle Width(float v) {
  return {[=](TYogaNode& n) { n.SetWidth(v); }, [=](YGNodeRef n) { YGNodeStyleSetWidth(n, v); }};
}
TStyle Height(float v) {
  return {[=](TYogaNode& n) { n.SetHeight(v); }, [=](YGNodeRef n) { YGNodeStyleSetHeight(n, v); }};
}
TStyle WidthPercent(float v) {
  return {[=](TYogaNode& n) { n.SetWidthPercent(v); },
          [=](YGNodeRef n) { YGNodeStyleSetWidthPercent(n, v); }};
}
TStyle HeightPercent(float v) {
  return {[=](TYogaNode& n) { n.SetHeightPercent(v); },
          [=](YGNodeRef n) { YGNodeStyleSetHeightPercent(n, v); }};
}
TStyle MinWidth(float v) {
  return {[=](TYogaNode& n) { n.SetMinWidth(v); },
          [=](YGNodeRef n) { YGNodeStyleSetMinWidth(n, v); }};
}
TStyle MaxWidth(float v) {
  return {[=](TYogaNode& n) { n.SetMaxWidth(v); },
          [=](YGNodeRef n) { YGNodeStyleSetMaxWidth(n, v); }};
}
TStyle MinHeightPercent(float v) {
  return {[=](TYogaNode& n) { n.SetMinHeigthPercent(v); },
          [=](YGNodeRef n) { YGNodeStyleSetMinHeightPercent(n, v); }};
}
TStyle Direction(YGFlexDirection v) {
  return {[=](TYogaNode& n) { n.SetFlexDirection(v); },
          [=](YGNodeRef n) { YGNodeStyleSetFlexDirection(n, v); }};
}
TStyle Wrap(YGWrap v) {
  return {[=](TYogaNode& n) { n.SetWrap(v); }, [=](YGNodeRef n) { YGNodeStyleSetFlexWrap(n, v); }};
}
TStyle Justify(YGJustify v) {
  return {[=](TYogaNode& n) { n.SetJustifyContent(v); },
          [=](YGNodeRef n) { YGNodeStyleSetJustifyContent(n, v); }};
}
TStyle AlignItems(YGAlign v) {
  return {[=](TYogaNode& n) { n.SetAlignItems(v); },
          [=](YGNodeRef n) { YGNodeStyleSetAlignItems(n, v); }};
}
TStyle AlignContent(YGAlign v) {
  return {[=](TYogaNode& n) { n.SetAlignContent(v); },
          [=](YGNodeRef n) { YGNodeStyleSetAlignContent(n, v); }};
}
TStyle Grow(float v) {
  return {[=](TYogaNode& n) { n.SetFlexGrow(v); },
          [=](YGNodeRef n) { YGNodeStyleSetFlexGrow(n, v); }};
}
TStyle Shrink(float v) {
  return {[=](TYogaNode& n) { n.SetFlexShrink(v); },
          [=](YGNodeRef n) { YGNodeStyleSetFlexShrink(n, v); }};
}
TStyle BasisPercent(float v) {
  return {[=](TYogaNode& n) { n.SetFlexBasisPercent(v); },
          [=](YGNodeRef n) { YGNodeStyleSetFlexBasisPercent(n, v); }};
}
TStyle Absolute() {
  return {[](TYogaNode& n) { n.SetPositionType(YGPositionTypeAbsolute); },
          [](YGNodeRef n) { YGNodeStyleSetPositionType(n, YGPositionTypeAbsolute); }};
}
TStyle Position(YGEdge e, float v) {
  return {[=](TYogaNode& n) { n.SetPosition(e, v); },
          [=](YGNodeRef n) { YGNodeStyleSetPosition(n, e, v); }};
}
TStyle PositionPercent(YGEdge e, float v) {
  return {[=](TYogaNode& n) { n.SetPositionPercent(e, v); },
          [=](YGNodeRef n) { YGNodeStyleSetPositionPercent(n, e, v); }};
}
TStyle Margin(YGEdge e, float v) {
  return {[=](TYogaNode& n) { n.SetMargin(e, v); },
          [=](YGNodeRef n) { YGNodeStyleSetMargin(n, e, v); }};
}
TStyle MarginAuto(YGEdge e) {
  return {[=](TYogaNode& n) { n.SetMarginAuto(e); },
          [=](YGNodeRef n) { YGNodeStyleSetMarginAuto(n, e); }};
}
TStyle MarginPercent(YGEdge e, float v) {
  return {[=](TYogaNode& n) { n.SetMarginPercent(e, v); },
          [=](YGNodeRef n) { YGNodeStyleSetMarginPercent(n, e, v); }};
}
TStyle Padding(YGEdge e, float v) {
  return {[=](TYogaNode& n) { n.SetPadding(e, v); },
          [=](YGNodeRef n) { YGNodeStyleSetPadding(n, e, v); }};
}
TStyle PaddingPercent(YGEdge e, float v) {
  return {[=](TYogaNode& n) { n.SetPaddingPercent(e, v); },
          [=](YGNodeRef n) { YGNodeStyleSetPaddingPercent(n, e, v); }};
}
TStyle Border(YGEdge e, float v) {
  return {[=](TYogaNode& n) { n.SetBorder(e, v); },
          [=](YGNodeRef n) { YGNodeStyleSetBorder(n, e, v); }};
}
TStyle AspectRatio(float v) {
  return {[=](TYogaNode& n) { n.SetAspectRatio(v); },
          [=](YGNodeRef n) { YGNodeStyleSetAspectRatio(n, v); }};
}
TStyle Hidden() {
  return {[](TYogaNode& n) { n.SetDisplay(YGDisplayNone); },
          [](YGNodeRef n) { YGNodeStyleSetDisplay(n, YGDisplayNone); }};
}

struct TNodeSpec {
  // A node's styles are applied in list order before its children are built; an empty Children
  // list makes a leaf.
  std::vector<TStyle> Styles = {};
  std::vector<TNodeSpec> Children = {};
};

// The wrapper's tree: nodes in depth-first order, the root first.
void BuildWrapper(const TNodeSpec& spec, TYogaNode& node,
                  std::vector<std::unique_ptr<TYogaNode>>& nodes) {
  for (const TStyle& style : spec.Styles) style.Wrapper(node);
  for (const TNodeSpec& childSpec : spec.Children) {
    // The vector owns every wrapper child. The root belongs to the caller and is never pushed, so
    // nodes[k] is the node at depth-first position k + 1.
    nodes.push_back(std::make_unique<TYogaNode>());
    TYogaNode& child = *nodes.back();
    node.AddChild(&child);
    // Pushing before recursing gives pre-order: a child comes after its elder siblings' subtrees
    // and before its own children. BuildRaw keeps the same order.
    BuildWrapper(childSpec, child, nodes);
  }
}

void BuildRaw(const TNodeSpec& spec, YGNodeRef node, std::vector<YGNodeRef>& nodes) {
  for (const TStyle& style : spec.Styles) style.Raw(node);
  for (const TNodeSpec& childSpec : spec.Children) {
    // Nothing here owns the raw nodes; the recursive free of the raw root at the end of each case
    // releases them.
    const YGNodeRef child = YGNodeNew();
    // Inserting at the current child count appends, so raw children keep the spec's order.
    YGNodeInsertChild(node, child, YGNodeGetChildCount(node));
    nodes.push_back(child);
    BuildRaw(childSpec, child, nodes);
  }
}

struct TCase {
  const char* Name;
  TNodeSpec Root;
  float Width, Height;  ///< the space the root is laid out in
  size_t Checked;       ///< the node whose rectangle is worked out by hand
  // In the percentages case the first child is 25% of 200 = 50 wide, with a left margin of 10% of
  // 200 = 20. The second child therefore starts at 70 and keeps a basis of 50% = 100 because its
  // shrink is 0.
  TRectF Expected;      ///< left, top, width, height
};

TEST(TYogaNodeLayout, AgreesWithYogaOnEveryNode) {
  // YGUndefined as the available size lets the root size itself from its own styles. Only the last
  // case passes 120 by 60, and its root sets no width or height.
  const float U = YGUndefined;
  // In the first case the row's padding leaves 90 across; the fixed child takes 30, so the growing
  // child at index 2 gets 90 - 30 = 60, starts at 5 + 30 = 35, and stretches to 50 - 2*5 = 40
  // tall.
  const std::vector<TCase> cases = {
      {"row with a fixed and a growing child",
       {{Direction(YGFlexDirectionRow), Width(100), Height(50), Padding(YGEdgeAll, 5)},
        {{{Width(30)}}, {{Grow(1)}}}},
       U,
       U,
       2,
       {35, 5, 60, 40}},
      {"column centred",
       {{Justify(YGJustifyCenter), Width(100), Height(100)},
        {{{Height(20)}}, {{Height(20), Margin(YGEdgeTop, 4)}}}},
       U,
       U,
       2,
       {0, 52, 100, 20}},
      {"row reversed, space between",
       {{Direction(YGFlexDirectionRowReverse), Justify(YGJustifySpaceBetween), Width(100),
         Height(10)},
        {{{Width(10)}}, {{Width(10)}}, {{Width(10)}}}},
       U,
       U,
       3,
       {0, 0, 10, 10}},
      {"wrapped row",
       {{Direction(YGFlexDirectionRow), Wrap(YGWrapWrap), Width(100)},
        {{{Width(40), Height(10)}},
         {{Width(40), Height(10)}},
         {{Width(40), Height(10)}},
         {{Width(40), Height(15)}}}},
       U,
       U,
       4,
       {40, 10, 40, 15}},
      {"wrapped lines spread by align content",
       {{Direction(YGFlexDirectionRow), Wrap(YGWrapWrap), AlignContent(YGAlignSpaceBetween),
         Width(100), Height(100)},
        {{{Width(60), Height(10)}}, {{Width(60), Height(10)}}}},
       U,
       U,
       2,
       {0, 90, 60, 10}},
      {"percentages of the parent",
       {{Direction(YGFlexDirectionRow), Width(200), Height(100)},
        {{{WidthPercent(25), HeightPercent(50), MarginPercent(YGEdgeLeft, 10)}},
         {{BasisPercent(50), Shrink(0), PaddingPercent(YGEdgeTop, 5)}}}},
       U,
       U,
       2,
       {70, 0, 100, 100}},
      // Yoga places absolute children from the inner edge of the border and
      // takes position percentages of the space inside border and padding:
      // left = 1 + 50% of 78.
      {"absolute children",
       {{Width(100), Height(100), Padding(YGEdgeAll, 10), Border(YGEdgeAll, 1)},
        {{{Absolute(), Position(YGEdgeRight, 10), Position(YGEdgeBottom, 10), Width(20),
           Height(20)}},
         {{Absolute(), PositionPercent(YGEdgeLeft, 50), Position(YGEdgeTop, 0), Width(10),
           Height(10)}},
         {{Height(5)}}}},
       U,
       U,
       2,
       {40, 1, 10, 10}},
      {"stretched and constrained",
       {{AlignItems(YGAlignFlexStart), Width(300), Height(300)},
        {{{Width(50), AspectRatio(2)}},
         {{Width(500), MaxWidth(120)}},
         {{MinWidth(80), MinHeightPercent(10)}}}},
       U,
       U,
       3,
       {0, 25, 80, 30}},
      {"auto margins and a hidden child",
       {{Direction(YGFlexDirectionRow), Width(100), Height(20)},
        {{{Width(10), Hidden()}}, {{Width(20), MarginAuto(YGEdgeLeft)}}}},
       U,
       U,
       2,
       {80, 0, 20, 20}},
      {"nested row in a column, laid out in the given space",
       {{},
        {{{Height(10)}},
         {{Direction(YGFlexDirectionRow), Grow(1), AlignItems(YGAlignCenter)},
          {{{Width(30), Height(10)}}, {{Grow(2), Height(4)}}, {{Grow(1), Height(4)}}}}}},
       120,
       60,
       4,
       {30, 23, 60, 4}},
  };

  // Each case builds fresh trees, so no layout state carries over from one case to the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TYogaNode root;
    std::vector<std::unique_ptr<TYogaNode>> children;
    BuildWrapper(c.Root, root, children);
    // The root comes first, then the children in build order, so index i names the same node here
    // and in the raw list.
    std::vector<TYogaNode*> wrapped = {&root};
    for (const auto& child : children) wrapped.push_back(child.get());

    const YGNodeRef rawRoot = YGNodeNew();
    std::vector<YGNodeRef> raw = {rawRoot};
    // The raw list already holds the raw root, and BuildRaw appends the rest, so both lists share
    // one indexing.
    BuildRaw(c.Root, rawRoot, raw);

    root.CalculateLayout(c.Width, c.Height);
    // The raw tree is laid out left to right, in the same available space the wrapper gets.
    YGNodeCalculateLayout(rawRoot, c.Width, c.Height, YGDirectionLTR);

    // ASSERT rather than EXPECT stops the case when the sizes differ, so the loop below never
    // indexes past either list.
    ASSERT_EQ(wrapped.size(), raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      SCOPED_TRACE(i);
      // Floats are compared exactly: the wrapper must reproduce Yoga's numbers bit for bit, not
      // just come close.
      EXPECT_EQ(wrapped[i]->Position().X, YGNodeLayoutGetLeft(raw[i]));
      EXPECT_EQ(wrapped[i]->Position().Y, YGNodeLayoutGetTop(raw[i]));
      EXPECT_EQ(wrapped[i]->Size().cx, YGNodeLayoutGetWidth(raw[i]));
      EXPECT_EQ(wrapped[i]->Size().cy, YGNodeLayoutGetHeight(raw[i]));
    }
    // at() throws if a case's Checked index is past the last node, rather than reading beyond the
    // list.
    const TYogaNode& checked = *wrapped.at(c.Checked);
    EXPECT_EQ(checked.Position().X, c.Expected.Left);
    EXPECT_EQ(checked.Position().Y, c.Expected.Top);
    EXPECT_EQ(checked.Size().cx, c.Expected.Right);
    EXPECT_EQ(checked.Size().cy, c.Expected.Bottom);
    // Only the raw tree needs a manual free. The wrapper children are released with their vector
    // at the end of the iteration, before the root, because the vector is declared after it.
    YGNodeFreeRecursive(rawRoot);
  }
}

}  // namespace
}  // namespace ovr
