// The Yoga node wrapper's tree: the object tree and Yoga's stay identical,
// and every misuse on which Yoga aborts the process raises instead.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/asserts.h"
#include "ui/facebook_yoga.h"

namespace ovr {
namespace {

// Runs the action and returns the message of an E it raises, or "(nothing raised)"; an exception
// of any other type passes through to the test.
template <class E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// Ignores the sizes and modes it is given and answers 10 x 10; setting it makes a node a measured
// leaf.
YGSize MeasureTenByTen(YGNodeRef, float, YGMeasureMode, float, YGMeasureMode) {
  return {10, 10};
}

// The object tree under `node` is Yoga's tree, link by link.
void ExpectSameTree(const TYogaNode& node) {
  const YGNodeRef native = node.NativePointer();
  // A failing count stops only this helper, not the test; then, for each index, Yoga's child, the
  // wrapper's parent and Yoga's owner must all agree, all the way down.
  ASSERT_EQ(YGNodeGetChildCount(native), static_cast<uint32_t>(node.GetChildCount()));
  for (int32_t i = 0; i < node.GetChildCount(); ++i) {
    const TYogaNode* child = node.GetChildAt(i);
    EXPECT_EQ(YGNodeGetChild(native, static_cast<uint32_t>(i)), child->NativePointer());
    EXPECT_EQ(child->Parent(), &node);
    EXPECT_EQ(YGNodeGetOwner(child->NativePointer()), native);
    ExpectSameTree(*child);
  }
}

TEST(TYogaNodeTree, MovingAChildKeepsBothTreesIdentical) {
  TYogaNode root, left, right, a, b, c;
  EXPECT_EQ(root.IndexOf(&a), -1);  // never had children
  root.AddChild(&left);
  root.AddChild(&right);
  left.AddChild(&a);
  left.AddChild(&c);
  // b goes in at index 1, between a and c, giving a, b, c.
  left.AddChildAt(&b, 1);
  ExpectSameTree(root);
  EXPECT_EQ(left.IndexOf(&b), 1);
  EXPECT_EQ(left.IndexOf(&right), -1);

  left.RemoveChild(&b);
  EXPECT_EQ(b.Parent(), nullptr);
  // b enters right at the front and a follows, so right ends as b, a and left holds only c until c
  // leaves too.
  right.AddChildAt(&b, 0);
  EXPECT_EQ(left.RemoveChildAt(0), &a);
  right.AddChild(&a);
  c.RemoveFromParent();
  c.RemoveFromParent();  // a root: nothing happens
  ExpectSameTree(root);
  EXPECT_EQ(left.GetChildCount(), 0);
  EXPECT_EQ(right.GetChildAt(0), &b);
  EXPECT_EQ(right.GetChildAt(1), &a);
  EXPECT_EQ(YGNodeGetOwner(c.NativePointer()), nullptr);
  // Nodes that moved, and one that left, lay out without reading the layout
  // Yoga discarded (the sanitizers watch).
  root.CalculateLayout(100, 100);
  c.CalculateLayout(10, 10);
  // a stretches across the root's 100-wide column; c, now a root of its own, takes the 10 it is
  // given.
  EXPECT_EQ(a.Size().cx, 100);
  EXPECT_EQ(c.Size().cx, 10);
}

TEST(TYogaNodeTree, AChildWithAParentIsRefusedAndNothingChanges) {
  TYogaNode first, second, child, other;
  first.AddChild(&child);
  second.AddChild(&other);
  // AddChildAt on a node that already has a parent raises before anything changes: second keeps
  // its one child and child stays under first.
  EXPECT_EQ(MessageOf<Exception>([&] { second.AddChildAt(&child, 0); }),
            "Child already has a parent, it must be removed first.");
  EXPECT_EQ(second.GetChildCount(), 1);
  EXPECT_EQ(child.Parent(), &first);
  ExpectSameTree(first);
  ExpectSameTree(second);

  // A parent that Yoga knows but the wrapper does not is refused too.
  TYogaNode stray;
  // Links stray in Yoga only, so Yoga knows a parent for it but the wrapper does not.
  YGNodeInsertChild(first.NativePointer(), stray.NativePointer(), 1);
  EXPECT_THROW(second.AddChild(&stray), Exception);
  // Undoes the Yoga-only link so both trees agree again before the nodes are destroyed.
  YGNodeRemoveChild(first.NativePointer(), stray.NativePointer());
}

TEST(TYogaNodeTree, IndexesOutsideTheChildrenRaiseBeforeYogaIsCalled) {
  TYogaNode parent, a, b;
  parent.AddChild(&a);
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { parent.AddChildAt(&b, 2); }, "List index out of bounds (2)"},
      {[&] { parent.AddChildAt(&b, -1); }, "List index out of bounds (-1)"},
      {[&] { parent.GetChildAt(1); }, "List index out of bounds (1)"},
      {[&] { parent.GetChildAt(-1); }, "List index out of bounds (-1)"},
      {[&] { parent.RemoveChildAt(1); }, "List index out of bounds (1)"},
      {[&] { b.RemoveChildAt(0); }, "List index out of bounds (0)"},
  };
  // With one child, AddChildAt takes 0 or 1 as an insertion point, so 2 is out; GetChildAt and
  // RemoveChildAt take only 0; each message carries the refused index.
  for (const auto& c : cases) EXPECT_EQ(MessageOf<EListError>(c.call), c.message);
  EXPECT_EQ(b.Parent(), nullptr);
  ExpectSameTree(parent);
}

TEST(TYogaNodeTree, ANodeCannotBecomeItsOwnAncestor) {
  TYogaNode root, middle, leaf;
  root.AddChild(&middle);
  middle.AddChild(&leaf);
  const char* refused = "Child is the node itself or one of its ancestors.";
  // The node itself, its child and its grandchild are each refused as a parent of root.
  EXPECT_EQ(MessageOf<Exception>([&] { root.AddChild(&root); }), refused);
  EXPECT_EQ(MessageOf<Exception>([&] { leaf.AddChild(&root); }), refused);
  EXPECT_EQ(MessageOf<Exception>([&] { middle.AddChild(&root); }), refused);
  EXPECT_EQ(leaf.GetChildCount(), 0);
  ExpectSameTree(root);
  // The layout still ends: the tree has no cycle.
  root.CalculateLayout(100, 100);
  // leaf is stretched across the 100-wide root through middle.
  EXPECT_EQ(leaf.Size().cx, 100);
}

TEST(TYogaNodeTree, ANodeWithAMeasureFunctionTakesNoChildren) {
  TYogaNode text, child;
  YGNodeSetMeasureFunc(text.NativePointer(), &MeasureTenByTen);
  EXPECT_EQ(MessageOf<Exception>([&] { text.AddChild(&child); }),
            "Cannot add child: nodes with measure functions cannot have children.");
  EXPECT_EQ(child.Parent(), nullptr);
  // A null child raises EArgumentException, a different exception from the refusals above.
  EXPECT_THROW(text.AddChild(nullptr), EArgumentException);
}

TEST(TYogaNodeTree, DirtyMarksOnlyMeasuredNodes) {
  TYogaNode root, box, text;
  root.AddChild(&box);
  root.AddChild(&text);
  YGNodeSetMeasureFunc(text.NativePointer(), &MeasureTenByTen);
  // After a layout both leaves are clean, so any dirt seen below comes from Dirty.
  root.CalculateLayout(100, 100);
  EXPECT_FALSE(box.IsDirty());
  EXPECT_FALSE(text.IsDirty());
  box.Dirty();  // Yoga would abort; the wrapper has nothing to do
  EXPECT_FALSE(box.IsDirty());
  text.Dirty();
  EXPECT_TRUE(text.IsDirty());
  EXPECT_TRUE(root.IsDirty());  // Yoga marks the way up
}

TEST(TYogaNodeTree, ResetOfANodeInATreeRaises) {
  TYogaNode root, child;
  root.AddChild(&child);
  child.SetMargin(YGEdgeTop, 3);
  // Reset is refused both on a node with children and on one with a parent, and the child's margin
  // survives.
  EXPECT_EQ(MessageOf<Exception>([&] { root.Reset(); }),
            "Cannot reset a node that has a parent or children.");
  EXPECT_EQ(MessageOf<Exception>([&] { child.Reset(); }),
            "Cannot reset a node that has a parent or children.");
  EXPECT_EQ(child.GetMargin(YGEdgeTop).value, 3);

  root.RemoveChild(&child);
  child.SetWidthPercent(50);
  child.SetPosition(YGEdgeLeft, 4);
  child.MarkLayoutSeen();
  // child was just given a width, a position and a seen layout, so the reset is shown to clear
  // each one.
  child.Reset();
  EXPECT_TRUE(child.HasNewLayout());
  EXPECT_EQ(child.GetMargin(YGEdgeTop).unit, YGUnitUndefined);
  EXPECT_EQ(child.GetWidth().unit, YGUnitAuto);  // Yoga's default width
  EXPECT_EQ(child.ToString().find("Width="), std::string::npos);
  EXPECT_EQ(child.ToString().find("Left="), std::string::npos);
  child.CalculateLayout(20, 20);
  // With Yoga's default auto width, the node fills the 20 it is laid out in.
  EXPECT_EQ(child.Size().cx, 20);
}

TEST(TYogaNodeTree, DestroyingAParentLetsItsChildrenGo) {
  TYogaNode a, b, home;
  {
    TYogaNode parent;
    parent.AddChild(&a);
    parent.AddChild(&b);
  }
  // The parent's destruction detached both children in the wrapper and in Yoga, so they can join
  // another node.
  EXPECT_EQ(a.Parent(), nullptr);
  EXPECT_EQ(b.Parent(), nullptr);
  EXPECT_EQ(YGNodeGetOwner(a.NativePointer()), nullptr);
  home.AddChild(&a);
  home.AddChild(&b);
  ExpectSameTree(home);
}

TEST(TYogaNodeTree, DestroyingAChildTakesItOutOfItsParent) {
  TYogaNode parent, kept;
  {
    TYogaNode gone;
    parent.AddChild(&gone);
    parent.AddChild(&kept);
  }
  // Only kept remains, now at index 0.
  EXPECT_EQ(parent.GetChildCount(), 1);
  EXPECT_EQ(parent.IndexOf(&kept), 0);
  ExpectSameTree(parent);
}

// Each way out, at each place: the last (where a freed parent's children
// leave from), a middle one and the first. The parent is laid out first, so
// that the departure must mark it again.
TEST(TYogaNodeTree, EveryWayOutAtEveryPlaceKeepsBothTreesIdentical) {
  enum class Way { RemoveChild, RemoveChildAt, RemoveFromParent, Free };
  // Four ways times three places: twelve fresh parents of five children, each laid out once so
  // that the parent starts clean.
  for (const Way way : {Way::RemoveChild, Way::RemoveChildAt, Way::RemoveFromParent, Way::Free}) {
    for (const int32_t place : {4, 2, 0}) {
      SCOPED_TRACE(testing::Message() << "way " << static_cast<int>(way) << ", place " << place);
      TYogaNode parent;
      std::vector<std::unique_ptr<TYogaNode>> children;
      for (int i = 0; i < 5; ++i) {
        children.push_back(std::make_unique<TYogaNode>());
        parent.AddChild(children.back().get());
      }
      parent.CalculateLayout(100, 100);
      ASSERT_FALSE(parent.IsDirty());
      // The node at the chosen place; with Free it is destroyed through its owning pointer, and
      // this raw pointer is not used afterwards.
      TYogaNode* const leaving = children[static_cast<size_t>(place)].get();
      switch (way) {
        case Way::RemoveChild:
          parent.RemoveChild(leaving);
          break;
        case Way::RemoveChildAt:
          // RemoveChildAt returns the node it took out.
          EXPECT_EQ(parent.RemoveChildAt(place), leaving);
          break;
        case Way::RemoveFromParent:
          leaving->RemoveFromParent();
          break;
        case Way::Free:
          children[static_cast<size_t>(place)].reset();
          break;
      }
      EXPECT_TRUE(parent.IsDirty());
      ASSERT_EQ(parent.GetChildCount(), 4);
      ExpectSameTree(parent);
      // Walks the five originals, skipping the leaving one; with place 2 the parent must hold
      // children 0, 1, 3 and 4 at indexes 0 to 3.
      for (size_t i = 0, j = 0; i < children.size(); ++i) {
        if (static_cast<int32_t>(i) == place) continue;
        EXPECT_EQ(parent.GetChildAt(static_cast<int32_t>(j++)), children[i].get());
      }
      // A freed node cannot be asked; any other must be fully detached and lay out alone at the
      // size it is given.
      if (way != Way::Free) {
        EXPECT_EQ(leaving->Parent(), nullptr);
        EXPECT_EQ(YGNodeGetOwner(leaving->NativePointer()), nullptr);
        leaving->CalculateLayout(10, 10);
        EXPECT_EQ(leaving->Size().cx, 10);
      }
      // A second pass runs over the changed tree.
      parent.CalculateLayout(100, 100);
    }
  }
}

TEST(TYogaNodeTree, RemovingANodeThatIsNotAChildDoesNothing) {
  TYogaNode parent, stranger, child;
  parent.AddChild(&child);
  // RemoveChild on a node that is not the parent, and with null, returns without changing
  // anything.
  stranger.RemoveChild(&child);
  stranger.RemoveChild(nullptr);
  EXPECT_EQ(child.Parent(), &parent);
  ExpectSameTree(parent);
  // Still recognised as a child of its parent: refused, not an abort in Yoga.
  EXPECT_THROW(stranger.AddChild(&child), Exception);
}

TEST(TYogaNodeTree, NodesOfAConfigurationAndOfNone) {
  const YGConfigRef config = YGConfigNew();
  // A point scale factor of 0 turns off Yoga's rounding of layouts to pixels for this
  // configuration's nodes.
  YGConfigSetPointScaleFactor(config, 0);
  {
    // orphan is made with no configuration and lays out under Yoga's default one.
    TYogaNode root(config), child(config), orphan(nullptr);
    root.AddChild(&child);
    child.SetWidth(10.3f);
    root.CalculateLayout(100, 100);
    // Without rounding to pixels, Yoga's fraction stays.
    EXPECT_FLOAT_EQ(child.Size().cx, 10.3f);
    // Yoga's default configuration rounds to whole points.
    orphan.SetWidth(10.3f);
    orphan.CalculateLayout(YGUndefined, YGUndefined);
    // 10.3 is rounded to 10.
    EXPECT_EQ(orphan.Size().cx, 10.0f);
  }
  YGConfigFree(config);
}

// What Yoga itself does with the same misuses: the process ends.

class YogaAbortsDeathTest : public ::testing::Test {
 protected:
  // The threadsafe style runs the test binary again for each death test instead of forking the
  // running process.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(YogaAbortsDeathTest, MarkingANodeWithoutMeasureFunctionDirty) {
  // Each death test calls Yoga directly, without the wrapper, and expects Yoga's message in the
  // output of the process that ends; the nodes are never freed, since the process ends.
  EXPECT_DEATH(
      {
        const YGNodeRef node = YGNodeNew();
        YGNodeMarkDirty(node);
      },
      "Only leaf nodes with custom measure functions");
}

TEST_F(YogaAbortsDeathTest, ResettingANodeWithChildren) {
  EXPECT_DEATH(
      {
        const YGNodeRef parent = YGNodeNew();
        YGNodeInsertChild(parent, YGNodeNew(), 0);
        YGNodeReset(parent);
      },
      "Cannot reset a node which still has children attached");
}

TEST_F(YogaAbortsDeathTest, ResettingANodeWithAnOwner) {
  EXPECT_DEATH(
      {
        const YGNodeRef parent = YGNodeNew();
        const YGNodeRef child = YGNodeNew();
        YGNodeInsertChild(parent, child, 0);
        YGNodeReset(child);
      },
      "Cannot reset a node still attached to a owner");
}

TEST_F(YogaAbortsDeathTest, InsertingAChildThatHasAnOwner) {
  EXPECT_DEATH(
      {
        const YGNodeRef child = YGNodeNew();
        YGNodeInsertChild(YGNodeNew(), child, 0);
        YGNodeInsertChild(YGNodeNew(), child, 0);
      },
      "Child already has a owner");
}

}  // namespace
}  // namespace ovr
