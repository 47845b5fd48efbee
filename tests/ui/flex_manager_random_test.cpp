// Seeded random trees of real layouts and controls. However many passes ran
// while a tree was built, its layout is the one Yoga gives the same tree
// built straight through its own interface; re-applying every control's
// settings unchanged gives the same frames again; and narrowing the root and
// widening it back gives the first frames. A failing seed is printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/hostile_runs.h"
#include "tests/ui/controls_fixture.h"
#include "ui/diagnostics.h"
#include "ui/layout.h"

namespace ovr::test {
namespace {

constexpr int kTrees = 400;
constexpr int kMaxDepth = 3;
constexpr size_t kMaxChildren = 4;

/// A control's frame: left, top, width, height.
struct TFrame {
  float X, Y, W, H;
  bool operator==(const TFrame&) const = default;
};

std::string Text(const TFrame& f) {
  return "{" + std::to_string(f.X) + ", " + std::to_string(f.Y) + ", " + std::to_string(f.W) +
         ", " + std::to_string(f.H) + "}";
}

TFrame FrameOf(const TovControl& control) {
  return {control.Position()->X(), control.Position()->Y(), control.Size()->Width(),
          control.Size()->Height()};
}

bool Near(float a, float b) {
  return std::fabs(a - b) <= 1e-4f * std::fmax(1.0f, std::fmax(std::fabs(a), std::fabs(b)));
}

class FlexRandomTreesTest : public LayoutsTest {
 protected:
  /// One random tree and what each of its controls asked for.
  struct TTree {
    Owned<TovLayout> Root;
    /// Every control, parents before children.
    std::vector<TovControl*> Controls;
    /// The size each control was given.
    std::map<const TovControl*, TSizeF> Wanted;
  };

  void RandomItemSettings(THostileRandom& random, TovControl& c) {
    const auto pick = [&](std::initializer_list<float> values) {
      return *(values.begin() + random.Below(values.size()));
    };
    TovControlAlignment& a = *c.Alignment();
    a.SetAlignSelf(static_cast<TovAlignSelf>(random.Below(5)));
    a.SetFlexGrow(pick({0, 0, 1, 2}));
    a.SetFlexShrink(pick({0, 1, 1, 3}));
    a.SetFlexBasis(pick({0, 0, 0, 30, 80}));
    if (random.Chance(0.3)) {
      c.Margins()->SetLeft(pick({0, 4, 10}));
      c.Margins()->SetTop(pick({0, 3, 8}));
      c.Margins()->SetRight(pick({0, 5}));
      c.Margins()->SetBottom(pick({0, 6}));
    }
    if (random.Chance(0.2)) {
      c.Constraints()->SetMinWidth(pick({0, 20, 60}));
      c.Constraints()->SetMaxWidth(pick({0, 90, 150}));
      c.Constraints()->SetMinHeight(pick({0, 15}));
      c.Constraints()->SetMaxHeight(pick({0, 70}));
    }
    if (random.Chance(0.1)) c.Size()->SetAspectRatio(random.Chance(0.5) ? "2:1" : "1:3");
  }

  void RandomContainerSettings(THostileRandom& random, TovLayout& layout) {
    TovChildrenAlignment& a = *layout.AlignmentChildren();
    a.SetDirection(static_cast<TovFlexDirection>(random.Below(4)));
    a.SetWrap(random.Chance(0.25) ? TovFlexWrap::Wrap : TovFlexWrap::Nowrap);
    a.SetJustifyContent(static_cast<TovJustifyContent>(random.Below(6)));
    a.SetAlignItems(static_cast<TovAlignItems>(random.Below(4)));
    a.SetAlignContent(static_cast<TovAlignContent>(random.Below(6)));
    if (random.Chance(0.3))
      layout.Padding()->SetValues(
          static_cast<float>(random.Below(12)), static_cast<float>(random.Below(12)),
          static_cast<float>(random.Below(12)), static_cast<float>(random.Below(12)), 0, 0);
  }

  /// A child of `parent`, updating until the tree is finished: a layout with children of its own
  /// while `depth` allows, else a plain control; relative, absolute or hidden.
  void AddRandomChild(THostileRandom& random, TTree& tree, TovLayout& parent, int depth) {
    const bool container = depth < kMaxDepth && random.Chance(0.35);
    Owned<TovControl> owned;
    if (container)
      owned = MakeControl<TovLayout>("L" + std::to_string(tree.Controls.size()));
    else
      owned = MakeControl<TTestControl>("C" + std::to_string(tree.Controls.size()));
    TovControl& c = *owned;
    c.BeginUpdate();
    // Relative while it is sized, so that no anchor follows the size.
    c.SetPositionMode(TovPositionMode::Relative);
    const TSizeF size{static_cast<float>(10 + 10 * random.Below(25)),
                      static_cast<float>(10 + 10 * random.Below(15))};
    c.Size()->SetSizeF(size.cx, size.cy);
    tree.Wanted[&c] = size;
    RandomItemSettings(random, c);
    if (container) RandomContainerSettings(random, static_cast<TovLayout&>(c));
    if (random.Chance(0.15)) {
      c.SetPositionMode(TovPositionMode::Absolute);
      TovRelativePosition& anchors = *c.RelativePosition();
      anchors.SetDefinedValues({});
      if (random.Chance(0.6)) anchors.SetLeftDefined(static_cast<float>(random.Below(40)));
      if (random.Chance(0.3)) anchors.SetRightDefined(static_cast<float>(random.Below(40)));
      if (random.Chance(0.6)) anchors.SetTopDefined(static_cast<float>(random.Below(40)));
      if (random.Chance(0.3)) anchors.SetBottomDefined(static_cast<float>(random.Below(40)));
    }
    owned.release()->SetParent(&parent);
    tree.Controls.push_back(&c);
    if (random.Chance(0.1)) c.SetVisible(false);
    if (container) {
      const size_t children = random.Below(kMaxChildren + 1);
      for (size_t i = 0; i < children; ++i)
        AddRandomChild(random, tree, static_cast<TovLayout&>(c), depth + 1);
    }
  }

  /// One random change of a setting that layouts read, the wanted size included.
  void RandomChange(THostileRandom& random, TTree& tree, TovControl& c) {
    const auto pick = [&](std::initializer_list<float> values) {
      return *(values.begin() + random.Below(values.size()));
    };
    auto* const layout = dynamic_cast<TovLayout*>(&c);
    switch (random.Below(layout ? 11 : 9)) {
      case 0:
      case 1: {
        const TSizeF size{static_cast<float>(10 + 10 * random.Below(25)),
                          static_cast<float>(10 + 10 * random.Below(15))};
        const TSizeF shown = c.Size()->ToSizeF();
        c.Size()->SetSizeF(size.cx, size.cy);
        // A side set to the value it shows is not changed (setters act only
        // on a real change): it keeps the wanted value it had.
        TSizeF& wanted = tree.Wanted[&c];
        if (shown.cx != size.cx) wanted.cx = size.cx;
        if (shown.cy != size.cy) wanted.cy = size.cy;
        break;
      }
      case 2:
        c.Alignment()->SetFlexGrow(pick({0, 0, 1, 2}));
        break;
      case 3:
        c.Alignment()->SetFlexShrink(pick({0, 1, 3}));
        break;
      case 4:
        c.Alignment()->SetFlexBasis(pick({0, 30, 80}));
        break;
      case 5:
        c.Alignment()->SetAlignSelf(static_cast<TovAlignSelf>(random.Below(5)));
        break;
      case 6:
        c.Margins()->SetLeft(pick({0, 4, 10}));
        c.Margins()->SetBottom(pick({0, 6}));
        break;
      case 7:
        c.Constraints()->SetMinWidth(pick({0, 20, 60}));
        c.Constraints()->SetMaxHeight(pick({0, 70}));
        break;
      case 8:
        c.Size()->SetAspectRatio(random.Chance(0.5) ? "" : "2:1");
        break;
      case 9:
        layout->AlignmentChildren()->SetDirection(static_cast<TovFlexDirection>(random.Below(4)));
        break;
      default:
        layout->AlignmentChildren()->SetAlignItems(static_cast<TovAlignItems>(random.Below(4)));
        layout->AlignmentChildren()->SetJustifyContent(
            static_cast<TovJustifyContent>(random.Below(6)));
        break;
    }
  }

  TTree RandomTree(THostileRandom& random) {
    TTree tree;
    tree.Root = MakeControl<TovLayout>("R");
    tree.Root->BeginUpdate();
    const TSizeF size{static_cast<float>(100 + 20 * random.Below(20)),
                      static_cast<float>(80 + 20 * random.Below(15))};
    tree.Root->Size()->SetSizeF(size.cx, size.cy);
    tree.Wanted[tree.Root.get()] = size;
    RandomContainerSettings(random, *tree.Root);
    tree.Controls.push_back(tree.Root.get());
    const size_t children = 1 + random.Below(kMaxChildren);
    for (size_t i = 0; i < children; ++i) AddRandomChild(random, tree, *tree.Root, 1);
    // Every control translated before the first pass, so that Yoga lays out
    // the finished tree first, as a tree built straight through it.
    for (TovControl* c : tree.Controls) FlexManager().ApplyControlSettings(c, false);
    for (TovControl* c : tree.Controls) c->EndUpdate();
    return tree;
  }
};

// The same tree straight through Yoga: each control's settings turned into
// styles by the flex rules, with its wanted size on every side that the
// rules leave to the control.

YGAlign YogaAlign(TovAlignSelf v) {
  switch (v) {
    case TovAlignSelf::Default:
      return YGAlignAuto;
    case TovAlignSelf::Stretch:
      return YGAlignStretch;
    case TovAlignSelf::FlexStart:
      return YGAlignFlexStart;
    case TovAlignSelf::FlexEnd:
      return YGAlignFlexEnd;
    case TovAlignSelf::Center:
      return YGAlignCenter;
  }
  return YGAlignAuto;
}
YGAlign YogaAlign(TovAlignItems v) {
  switch (v) {
    case TovAlignItems::Stretch:
      return YGAlignStretch;
    case TovAlignItems::FlexStart:
      return YGAlignFlexStart;
    case TovAlignItems::FlexEnd:
      return YGAlignFlexEnd;
    case TovAlignItems::Center:
      return YGAlignCenter;
  }
  return YGAlignStretch;
}
YGAlign YogaAlign(TovAlignContent v) {
  switch (v) {
    case TovAlignContent::FlexStart:
      return YGAlignFlexStart;
    case TovAlignContent::FlexEnd:
      return YGAlignFlexEnd;
    case TovAlignContent::Center:
      return YGAlignCenter;
    case TovAlignContent::Stretch:
      return YGAlignStretch;
    case TovAlignContent::SpaceBetween:
      return YGAlignSpaceBetween;
    case TovAlignContent::SpaceAround:
      return YGAlignSpaceAround;
  }
  return YGAlignStretch;
}
YGFlexDirection YogaDirection(TovFlexDirection v) {
  switch (v) {
    case TovFlexDirection::Column:
      return YGFlexDirectionColumn;
    case TovFlexDirection::Row:
      return YGFlexDirectionRow;
    case TovFlexDirection::ColumnReverse:
      return YGFlexDirectionColumnReverse;
    case TovFlexDirection::RowReverse:
      return YGFlexDirectionRowReverse;
  }
  return YGFlexDirectionRow;
}
YGJustify YogaJustify(TovJustifyContent v) {
  switch (v) {
    case TovJustifyContent::FlexStart:
      return YGJustifyFlexStart;
    case TovJustifyContent::FlexEnd:
      return YGJustifyFlexEnd;
    case TovJustifyContent::Center:
      return YGJustifyCenter;
    case TovJustifyContent::SpaceBetween:
      return YGJustifySpaceBetween;
    case TovJustifyContent::SpaceAround:
      return YGJustifySpaceAround;
    case TovJustifyContent::SpaceEvenly:
      return YGJustifySpaceEvenly;
  }
  return YGJustifyFlexStart;
}

bool IsRowDirection(TovFlexDirection d) {
  return d == TovFlexDirection::Row || d == TovFlexDirection::RowReverse;
}

/// Whether the control gives Yoga its own width (`width`) or height: a root
/// always; an absolute control anchored on exactly one side of that axis; a
/// flex item that neither grows along the main axis nor is stretched across it.
bool SideIsOwn(const TovControl& c, bool width) {
  const TovControl* parent = c.Parent();
  if (!parent) return true;
  using T = TovRelativePosition::TovValueType;
  if (c.PositionMode() == TovPositionMode::Absolute) {
    const auto defined = c.RelativePosition()->DefinedValues();
    return width ? defined.Contains(T::Left) != defined.Contains(T::Right)
                 : defined.Contains(T::Top) != defined.Contains(T::Bottom);
  }
  const auto* layout = static_cast<const TovLayout*>(parent);
  const bool row = IsRowDirection(layout->AlignmentChildren()->Direction());
  if (row == width) {
    const float ratio = c.Size()->AspectRationAsSingle();
    const bool hasRatio = c.Size()->HasAspectRation() && std::isfinite(ratio) && ratio > 0;
    return c.Alignment()->FlexGrow() == 0 && !hasRatio;
  }
  switch (c.Alignment()->AlignSelf()) {
    case TovAlignSelf::Stretch:
      return false;
    case TovAlignSelf::Default:
      return layout->AlignmentChildren()->AlignItems() != TovAlignItems::Stretch;
    default:
      return true;
  }
}

YGNodeRef YogaNodeFor(YGConfigRef config, const TovControl& c, TSizeF wanted) {
  const YGNodeRef n = YGNodeNewWithConfig(config);
  const bool relative = c.PositionMode() == TovPositionMode::Relative;
  const YGEdge edges[] = {YGEdgeLeft, YGEdgeTop, YGEdgeRight, YGEdgeBottom};
  if (relative && c.AlignWithMargins()) {
    const TovMargins& m = *c.Margins();
    const float values[] = {m.Left(), m.Top(), m.Right(), m.Bottom()};
    for (int i = 0; i < 4; ++i)
      if (values[i] != 0) YGNodeStyleSetMargin(n, edges[i], values[i]);
  }
  YGNodeStyleSetPositionType(
      n, relative && c.Visible() ? YGPositionTypeRelative : YGPositionTypeAbsolute);
  if (relative) {
    const TovControlAlignment& a = *c.Alignment();
    YGNodeStyleSetAlignSelf(n, YogaAlign(a.AlignSelf()));
    if (a.FlexBasis() != 0) YGNodeStyleSetFlexBasis(n, a.FlexBasis());
    if (a.FlexGrow() != 0) YGNodeStyleSetFlexGrow(n, a.FlexGrow());
    if (a.FlexShrink() != 0) YGNodeStyleSetFlexShrink(n, a.FlexShrink());
  } else {
    using T = TovRelativePosition::TovValueType;
    const TovRelativePosition& r = *c.RelativePosition();
    const float values[] = {r.Left(), r.Top(), r.Right(), r.Bottom()};
    for (int i = 0; i < 4; ++i)
      if (r.DefinedValues().Contains(static_cast<T>(i)))
        YGNodeStyleSetPosition(n, edges[i], values[i]);
  }
  const TovConstraints& k = *c.Constraints();
  if (k.MinHeight() != 0) YGNodeStyleSetMinHeight(n, k.MinHeight());
  if (k.MaxHeight() != 0) YGNodeStyleSetMaxHeight(n, k.MaxHeight());
  if (k.MinWidth() != 0) YGNodeStyleSetMinWidth(n, k.MinWidth());
  if (k.MaxWidth() != 0) YGNodeStyleSetMaxWidth(n, k.MaxWidth());
  if (SideIsOwn(c, true)) YGNodeStyleSetWidth(n, wanted.cx);
  if (SideIsOwn(c, false)) YGNodeStyleSetHeight(n, wanted.cy);
  const float ratio = c.Size()->AspectRationAsSingle();
  if (c.Size()->HasAspectRation() && std::isfinite(ratio) && ratio > 0)
    YGNodeStyleSetAspectRatio(n, ratio);
  if (const auto* layout = dynamic_cast<const TovLayout*>(&c)) {
    const TovPadding& p = *layout->Padding();
    const float values[] = {p.Left(), p.Top(), p.Right(), p.Bottom()};
    for (int i = 0; i < 4; ++i)
      if (values[i] != 0) YGNodeStyleSetPadding(n, edges[i], values[i]);
    const TovChildrenAlignment& a = *layout->AlignmentChildren();
    YGNodeStyleSetFlexDirection(n, YogaDirection(a.Direction()));
    YGNodeStyleSetFlexWrap(n, a.Wrap() == TovFlexWrap::Wrap ? YGWrapWrap : YGWrapNoWrap);
    YGNodeStyleSetJustifyContent(n, YogaJustify(a.JustifyContent()));
    YGNodeStyleSetAlignItems(n, YogaAlign(a.AlignItems()));
    YGNodeStyleSetAlignContent(n, YogaAlign(a.AlignContent()));
  }
  return n;
}

/// Yoga's frames for the tree, in the order of `tree.Controls`.
template <class Tree>
std::vector<TFrame> YogaFrames(const Tree& tree) {
  const YGConfigRef config = YGConfigNew();
  YGConfigSetPointScaleFactor(config, 0);
  std::map<const TovControl*, YGNodeRef> nodes;
  for (const TovControl* c : tree.Controls) {
    const YGNodeRef n = YogaNodeFor(config, *c, tree.Wanted.at(c));
    nodes[c] = n;
    if (c->Parent()) {
      const YGNodeRef parent = nodes.at(c->Parent());
      YGNodeInsertChild(parent, n, YGNodeGetChildCount(parent));
    }
  }
  const YGNodeRef root = nodes.at(tree.Root.get());
  const TSizeF rootSize = tree.Wanted.at(tree.Root.get());
  YGNodeCalculateLayout(root, rootSize.cx, rootSize.cy, YGDirectionLTR);
  std::vector<TFrame> frames;
  for (const TovControl* c : tree.Controls) {
    const YGNodeRef n = nodes.at(c);
    frames.push_back({YGNodeLayoutGetLeft(n), YGNodeLayoutGetTop(n), YGNodeLayoutGetWidth(n),
                      YGNodeLayoutGetHeight(n)});
  }
  YGNodeFreeRecursive(root);
  YGConfigFree(config);
  return frames;
}

/// Yoga's position along its parent's main axis is no place for a control
/// out of the flow (hidden, or absolute and anchored on neither side of that
/// axis) when the parent spaces its items around or evenly and has none in
/// its flow: the manager puts such a control where its parent's box holds
/// as much of it as it can.
bool IsOffAnEmptySpacedLine(const TovControl& c, bool& alongX) {
  const auto* parent = dynamic_cast<const TovLayout*>(c.Parent());
  if (!parent) return false;
  const TovJustifyContent justify = parent->AlignmentChildren()->JustifyContent();
  if (justify != TovJustifyContent::SpaceAround && justify != TovJustifyContent::SpaceEvenly)
    return false;
  const auto inFlow = [](const TovControl& x) {
    return x.Visible() && x.PositionMode() == TovPositionMode::Relative;
  };
  if (inFlow(c)) return false;
  alongX = IsRowDirection(parent->AlignmentChildren()->Direction());
  using T = TovRelativePosition::TovValueType;
  if (c.PositionMode() == TovPositionMode::Absolute) {
    const auto defined = c.RelativePosition()->DefinedValues();
    if (alongX ? defined.Contains(T::Left) || defined.Contains(T::Right)
               : defined.Contains(T::Top) || defined.Contains(T::Bottom))
      return false;
  }
  for (const TovControl* sibling : parent->Controls())
    if (inFlow(*sibling)) return false;
  return true;
}

/// The manager's frame is Yoga's, but for the position described above,
/// which must hold as much of the control inside its parent as it can.
bool MatchesYoga(const TovControl& c, const TFrame& ours, const TFrame& yoga) {
  if (!Near(ours.W, yoga.W) || !Near(ours.H, yoga.H)) return false;
  bool alongX = false;
  if (!IsOffAnEmptySpacedLine(c, alongX)) return Near(ours.X, yoga.X) && Near(ours.Y, yoga.Y);
  const TovSize& room = *c.Parent()->Size();
  const auto held = [](float at, float size, float room) {
    return std::isfinite(at) && at >= std::fmin(0.0f, room - size) - 1e-3f &&
           at <= std::fmax(0.0f, room - size) + 1e-3f;
  };
  return alongX ? held(ours.X, ours.W, room.Width()) && Near(ours.Y, yoga.Y)
                : held(ours.Y, ours.H, room.Height()) && Near(ours.X, yoga.X);
}

/// Re-applies one control's settings, unchanged, by one of the ways a
/// control does it.
void ReapplyUnchanged(THostileRandom& random, TovControl& c) {
  switch (random.Below(4)) {
    case 0:
      FlexManager().ApplyControlSettings(&c, false);
      break;
    case 1:
      c.Realign();
      break;
    case 2:
      c.BeginUpdate();
      c.EndUpdate();
      break;
    default:
      FlexManager().ApplyControlSettings(&c, true);
      break;
  }
}

TEST_F(FlexRandomTreesTest, LayoutsMatchYogaRepeatAndComeBack) {
  int mismatchedTrees = 0, movedTrees = 0, movedControls = 0, notBackTrees = 0;
  std::string firstSeeds;
  // The first few faults are told in full; the rest only count.
  int told = 0;
  const auto tell = [&](const std::string& what) {
    if (told++ < 10) ADD_FAILURE() << what;
  };
  for (uint64_t seed = 1; seed <= kTrees; ++seed) {
    THostileRandom random(seed);
    TTree tree = RandomTree(random);
    tree.Root->Realign();
    std::vector<TFrame> first;
    for (const TovControl* c : tree.Controls) first.push_back(FrameOf(*c));
    bool failed = false;

    // The layout is Yoga's for the finished tree.
    const std::vector<TFrame> yoga = YogaFrames(tree);
    for (size_t i = 0; i < first.size(); ++i) {
      if (!MatchesYoga(*tree.Controls[i], first[i], yoga[i])) {
        tell("seed " + std::to_string(seed) + ": " + tree.Controls[i]->Name() + " is at " +
             Text(first[i]) + ", Yoga has " + Text(yoga[i]));
        ++mismatchedTrees;
        failed = true;
        break;
      }
    }

    // Every setting re-applied unchanged: the same frames.
    for (TovControl* c : tree.Controls) ReapplyUnchanged(random, *c);
    tree.Root->Realign();
    int moved = 0;
    for (size_t i = 0; i < first.size(); ++i)
      if (!(FrameOf(*tree.Controls[i]) == first[i])) {
        if (moved == 0)
          tell("seed " + std::to_string(seed) + ": " + tree.Controls[i]->Name() + " moved from " +
               Text(first[i]) + " to " + Text(FrameOf(*tree.Controls[i])) +
               " with nothing changed");
        ++moved;
      }
    if (moved) {
      ++movedTrees;
      movedControls += moved;
      failed = true;
    }

    // Narrowed and widened back: the first frames.
    const TSizeF wanted = tree.Wanted.at(tree.Root.get());
    tree.Root->Size()->SetSizeF(wanted.cx * 0.4f, wanted.cy * 0.5f);
    tree.Root->Size()->SetSizeF(wanted.cx, wanted.cy);
    for (size_t i = 0; i < first.size(); ++i)
      if (const TFrame back = FrameOf(*tree.Controls[i]);
          !(Near(back.X, first[i].X) && Near(back.Y, first[i].Y) && Near(back.W, first[i].W) &&
            Near(back.H, first[i].H))) {
        tell("seed " + std::to_string(seed) + ": " + tree.Controls[i]->Name() + " came back at " +
             Text(FrameOf(*tree.Controls[i])) + " instead of " + Text(first[i]));
        ++notBackTrees;
        failed = true;
        break;
      }
    if (failed && firstSeeds.size() < 60) firstSeeds += " " + std::to_string(seed);
  }
  EXPECT_EQ(mismatchedTrees + movedTrees + notBackTrees, 0)
      << "of " << kTrees << " trees: " << mismatchedTrees << " differ from Yoga, " << movedTrees
      << " moved " << movedControls << " controls with nothing changed, " << notBackTrees
      << " did not come back; first failing seeds:" << firstSeeds;
}

// Sizes set and settings changed between passes, while controls are hidden
// or inside their update brackets: once every control is shown and every
// bracket closed, the layout is the one Yoga gives the changed tree built
// from scratch.
TEST_F(FlexRandomTreesTest, ChangesWhileHiddenOrBracketedEndAsYogaLaysTheTreeOut) {
  constexpr int kChangedTrees = 300;
  int mismatchedTrees = 0;
  std::string firstSeeds;
  for (uint64_t seed = 1; seed <= kChangedTrees; ++seed) {
    THostileRandom random(seed);
    TTree tree = RandomTree(random);
    tree.Root->Realign();
    for (int round = 0; round < 3; ++round) {
      std::vector<TovControl*> hidden, bracketed;
      for (TovControl* c : tree.Controls) {
        if (c == tree.Root.get()) continue;
        if (random.Chance(0.2) && c->Visible()) {
          c->SetVisible(false);
          hidden.push_back(c);
        } else if (random.Chance(0.1)) {
          c->BeginUpdate();
          bracketed.push_back(c);
        }
      }
      tree.Root->Realign();
      for (TovControl* c : tree.Controls) {
        if (!random.Chance(0.3)) continue;
        const size_t changes = 1 + random.Below(4);
        for (size_t i = 0; i < changes; ++i) {
          RandomChange(random, tree, *c);
          if (random.Chance(0.3)) tree.Root->Realign();
        }
      }
      tree.Root->Realign();
      for (TovControl* c : hidden) c->SetVisible(true);
      for (TovControl* c : bracketed) c->EndUpdate();
    }
    // Hidden from the start: the last controls still hidden come back too,
    // and the tree is laid out as a whole.
    for (TovControl* c : tree.Controls) c->SetVisible(true);
    tree.Root->Realign();
    const std::vector<TFrame> yoga = YogaFrames(tree);
    for (size_t i = 0; i < tree.Controls.size(); ++i) {
      const TFrame ours = FrameOf(*tree.Controls[i]);
      if (MatchesYoga(*tree.Controls[i], ours, yoga[i])) continue;
      if (mismatchedTrees < 10)
        ADD_FAILURE() << "seed " << seed << ": " << tree.Controls[i]->Name() << " is at "
                      << Text(ours) << ", Yoga has " << Text(yoga[i]);
      if (firstSeeds.size() < 60) firstSeeds += " " + std::to_string(seed);
      ++mismatchedTrees;
      break;
    }
  }
  EXPECT_EQ(mismatchedTrees, 0) << "of " << kChangedTrees
                                << " changed trees; first failing seeds:" << firstSeeds;
}

}  // namespace
}  // namespace ovr::test
