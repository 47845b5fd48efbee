// The flex manager's entries and its node tree, kept in step with the
// control tree: additions, removals, parent and index changes, containers
// with a content area, and the errors for controls it does not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/format.h"
#include "foundation/main_queue.h"
#include "tests/ui/flex_fake_control.h"

namespace ovr {
namespace {

using test::MakeContainer;
using test::MakeItem;
using test::TFakeContentContainer;
using test::TFakeFlexContainer;
using test::TFakeFlexControl;

class FlexManagerTreeTest : public ::testing::Test {
 protected:
  test::TFlexUnits FUnits;

  // Looks up the control's node in the manager's tree; a control the manager holds no entry for
  // raises EListError here, as the test of controls without entry shows.
  static TYogaNode* Node(IOVRFlexControl* control) { return FlexManager().GetTreeNode(control); }
};

/// A control the manager was never told about.
class TUnaddedControl : public TFakeFlexControl {
  OVR_CLASS(TUnaddedControl)

 public:
  using TFakeFlexControl::TFakeFlexControl;
  // Left empty so that nothing runs after construction, and the manager holds no entry for this
  // control; the tests below rely on that to reach its errors.
  void AfterConstruction() override {}
};

// A control made on its own gets a tree node with no parent, and the node's data points back at
// the control.
TEST_F(FlexManagerTreeTest, ANewControlIsARootWhoseNodeCarriesIt) {
  Owned<TFakeFlexControl> control = Make<TFakeFlexControl>("A");
  TYogaNode* node = Node(control.get());
  EXPECT_EQ(node->Parent(), nullptr);
  EXPECT_EQ(node->Data(), control.get());
  // The proto node is a separate node from the tree node, and it is a root as well.
  EXPECT_NE(FlexManager().GetProtoNode(control.get()), node);
  EXPECT_EQ(FlexManager().GetProtoNode(control.get())->Parent(), nullptr);
}

TEST_F(FlexManagerTreeTest, AddingTwiceRaisesAndKeepsTheFirstEntry) {
  Owned<TFakeFlexControl> control = Make<TFakeFlexControl>("A");
  TYogaNode* node = Node(control.get());
  try {
    // A second AddControl for a control that already has an entry raises EovFlexManager, and the
    // message names the control and its class.
    FlexManager().AddControl(control.get());
    FAIL() << "no exception";
  } catch (const EovFlexManager& error) {
    EXPECT_EQ(error.Message(),
              "Cannot add control to Yoga Tree, tree have already had this control [A: "
              "TFakeFlexControl]");
  }
  // The failed call leaves the entry alone: the control still maps to the node it had before.
  EXPECT_EQ(Node(control.get()), node);
}

TEST_F(FlexManagerTreeTest, ControlsWithoutEntryRaiseWhereTheManagerNeedsThem) {
  Owned<TUnaddedControl> stranger = Make<TUnaddedControl>("S");
  TovFlexManager& manager = FlexManager();
  // Turns each call into "ClassName: Message", or into "no exception", so that each expectation
  // below compares one string.
  const auto message = [](auto call) -> std::string {
    try {
      call();
    } catch (const Exception& error) {
      return std::string(error.ClassName()) + ": " + error.Message();
    }
    return "no exception";
  };
  EXPECT_EQ(message([&] { manager.RemoveFromParent(stranger.get()); }),
            "EovFlexManager: Cannot remove yoga node from parent for control [S:TUnaddedControl], "
            "because control isn't included into Yoga tree.");
  EXPECT_EQ(message([&] { manager.SynchronizeTreeFor(stranger.get(), false); }),
            "EovFlexManager: Cannot synchronize yoga tree with control [S:TUnaddedControl], "
            "because control isn't included into Yoga tree.");
  // Calls that only look up the entry fail with the list's own EListError, not with a manager
  // error.
  EXPECT_EQ(message([&] { manager.MarkNeedRecalculateLayout(stranger.get()); }),
            "EListError: Item not found");
  EXPECT_EQ(message([&] { manager.GetProtoNode(stranger.get()); }), "EListError: Item not found");
  EXPECT_EQ(message([&] { manager.GetTreeNode(stranger.get()); }), "EListError: Item not found");
  EXPECT_EQ(message([&] { manager.DumpLayout(stranger.get()); }), "EListError: Item not found");
  // Ignored: the settings of a control without entry, and its removal on the
  // destruction path (a control whose construction failed before it was added).
  EXPECT_EQ(message([&] { manager.ApplyControlSettings(stranger.get(), true); }), "no exception");
  EXPECT_EQ(message([&] { manager.RemoveControl(stranger.get()); }), "no exception");
  // RecalculateLayout of a control without entry also returns without raising.
  EXPECT_EQ(message([&] { manager.RecalculateLayout(stranger.get()); }), "no exception");
}

TEST_F(FlexManagerTreeTest, AChildOfAParentWithoutEntryCannotBeSynchronized) {
  Owned<TUnaddedControl> parent = Make<TUnaddedControl>("P");
  Owned<TFakeFlexControl> child = Make<TFakeFlexControl>("C");
  try {
    // The fake's setter links first and asks the manager afterwards, as a control does.
    parent->Add(std::move(child));
    // Reached only if Add returned normally; the parent has no entry, so the manager has to refuse
    // the child's synchronization.
    FAIL() << "no exception";
  } catch (const EovFlexManager& error) {
    EXPECT_EQ(error.Message(),
              "Cannot synchronize yoga tree with control [P:TUnaddedControl], because parent "
              "isn't included into Yoga tree.");
  }
}

TEST_F(FlexManagerTreeTest, ChildrenOfAContainerHangAtTheirIndex) {
  Owned<TFakeFlexContainer> parent = MakeContainer("P", 300, 100, TovFlexDirection::Row);
  TFakeFlexControl* a = parent->Add(MakeItem("A", 10, 10));
  TFakeFlexControl* b = parent->Add(MakeItem("B", 10, 10));
  TFakeFlexControl* c = parent->Add(MakeItem("C", 10, 10));
  TYogaNode* host = Node(parent.get());
  ASSERT_EQ(host->GetChildCount(), 3);
  EXPECT_EQ(host->GetChildAt(0), Node(a));
  EXPECT_EQ(host->GetChildAt(1), Node(b));
  EXPECT_EQ(host->GetChildAt(2), Node(c));
  // An index is an insertion point among the current siblings.
  a->SetIndex(2);
  EXPECT_EQ(host->GetChildAt(0), Node(b));
  EXPECT_EQ(host->GetChildAt(1), Node(a));
  EXPECT_EQ(host->GetChildAt(2), Node(c));
  // C moves to the front of B, A, C, which gives C, B, A.
  c->SetIndex(0);
  EXPECT_EQ(host->GetChildAt(0), Node(c));
  // The native Yoga child list is checked too, so the wrapper's order and Yoga's order agree.
  EXPECT_EQ(YGNodeGetChild(host->NativePointer(), 0), Node(c)->NativePointer());
}

TEST_F(FlexManagerTreeTest, AChildOfAContentProviderHangsUnderTheContentNode) {
  Owned<TFakeContentContainer> parent = Make<TFakeContentContainer>("P");
  TYogaNode* tree = Node(parent.get());
  ASSERT_EQ(tree->GetChildCount(), 1);
  TYogaNode* content = tree->GetChildAt(0);
  // A content provider's tree node holds one content node, positioned absolute, and that node is
  // made before any child is added.
  EXPECT_EQ(content->GetPositionType(), YGPositionTypeAbsolute);
  TFakeFlexControl* a = parent->Add(MakeItem("A", 10, 10));
  TFakeFlexControl* b = parent->Add(MakeItem("B", 10, 10));
  b->SetIndex(0);
  // Children go under the content node, so the tree node still has only that one child.
  EXPECT_EQ(tree->GetChildCount(), 1);
  ASSERT_EQ(content->GetChildCount(), 2);
  EXPECT_EQ(content->GetChildAt(0), Node(b));
  EXPECT_EQ(content->GetChildAt(1), Node(a));
}

TEST_F(FlexManagerTreeTest, AChildOfAPlainControlKeepsANodeOfItsOwn) {
  Owned<TFakeFlexControl> parent = Make<TFakeFlexControl>("P");
  TFakeFlexControl* child = parent->Add(MakeItem("A", 10, 10));
  // A plain control is no container, so its node takes no child nodes, and the child's node stays
  // a root.
  EXPECT_EQ(Node(parent.get())->GetChildCount(), 0);
  EXPECT_EQ(Node(child)->Parent(), nullptr);
}

TEST_F(FlexManagerTreeTest, AChildThatMovesToAPlainControlLeavesTheFormerContainersNode) {
  Owned<TFakeFlexContainer> container = MakeContainer("P", 300, 100, TovFlexDirection::Row);
  Owned<TFakeFlexControl> plain = Make<TFakeFlexControl>("Q");
  TFakeFlexControl* child = container->Add(MakeItem("A", 10, 10));
  ASSERT_EQ(Node(container.get())->GetChildCount(), 1);
  child->SetParent(plain.get());
  // No phantom child stays in the container's layout.
  EXPECT_EQ(Node(container.get())->GetChildCount(), 0);
  EXPECT_EQ(Node(child)->Parent(), nullptr);
  // The child is detached in native Yoga as well, so it has no owner there.
  EXPECT_EQ(YGNodeGetOwner(Node(child)->NativePointer()), nullptr);
}

TEST_F(FlexManagerTreeTest, AChildWithoutParentBecomesARoot) {
  Owned<TFakeFlexContainer> container = MakeContainer("P", 300, 100, TovFlexDirection::Row);
  TFakeFlexControl* child = container->Add(MakeItem("A", 10, 10));
  child->SetParent(nullptr);
  // The detached child now belongs to nothing, so the test takes ownership to free it at the end.
  Owned<TFakeFlexControl> owned(child);
  EXPECT_EQ(Node(child)->Parent(), nullptr);
  EXPECT_EQ(Node(container.get())->GetChildCount(), 0);
}

TEST_F(FlexManagerTreeTest, FreeingAControlDetachesItsNodeAndForgetsItsPendingPass) {
  Owned<TFakeFlexContainer> container = MakeContainer("P", 300, 100, TovFlexDirection::Row);
  TFakeFlexControl* child = container->Add(MakeItem("A", 10, 10));
  Owned<TFakeFlexContainer> root = MakeContainer("R", 10, 10, TovFlexDirection::Row);
  // Queues a pass for a separate root, so the test can check that freeing a control removes its
  // pending entry.
  FlexManager().AsyncRecalculateLayout(root.get());
  ASSERT_EQ(FlexManager().PendingRoots().size(), 1u);
  Free(child);
  EXPECT_EQ(Node(container.get())->GetChildCount(), 0);
  // Freeing the root drops its pending pass before the main queue runs.
  root.reset();
  EXPECT_TRUE(FlexManager().PendingRoots().empty());
  // The queued pass finds its root gone and does nothing.
  TMainQueue::Process();
}

TEST_F(FlexManagerTreeTest, FreeingAContainerFreesItsChildrenAndTheirEntries) {
  Owned<TFakeFlexContainer> container = MakeContainer("P", 300, 100, TovFlexDirection::Row);
  TFakeFlexControl* child = container->Add(MakeItem("A", 10, 10));
  // The grandchild hangs under a plain control, so it has no tree link, yet freeing the container
  // frees it and its entry with it.
  TFakeFlexControl* grandChild = child->Add(MakeItem("B", 10, 10));
  container.reset();
  EXPECT_FALSE(FlexManager().HasControl(child));
  EXPECT_FALSE(FlexManager().HasControl(grandChild));
}

/// A chain of `links` containers, each the only child of the one before,
/// hung without passes; the first owns the rest.
std::vector<TFakeFlexContainer*> MakeChain(int32_t links) {
  std::vector<TFakeFlexContainer*> chain;
  for (int32_t i = 0; i < links; ++i) {
    Owned<TFakeFlexContainer> link =
        MakeContainer("L" + std::to_string(i), 100, 100, TovFlexDirection::Column);
    link->PositionMode = TovPositionMode::Relative;
    link->CanRealign = false;
    // The first link is released and kept as a raw pointer. Each later link is moved into the one
    // before, and the pointer Add returns is kept, so chain[i] is the parent of chain[i+1].
    chain.push_back(chain.empty() ? link.release() : chain.back()->Add(std::move(link)));
  }
  return chain;
}

TEST_F(FlexManagerTreeTest, EachControlOfAChainAskingForAPassWalksNoFurtherThanItsParent) {
  // A tree that finishes loading asks for one pass per control, parents first.
  const int32_t links = 1000;
  const std::vector<TFakeFlexContainer*> chain = MakeChain(links);
  int64_t questions = 0;
  for (TFakeFlexContainer* link : chain) link->ParentQuestions = 0;
  for (TFakeFlexContainer* link : chain) FlexManager().AsyncRecalculateLayout(link);
  for (TFakeFlexContainer* link : chain) questions += link->ParentQuestions;
  // With 1000 links the bound is 3000 questions. A walk to the root from every link would cost
  // about 500,000.
  EXPECT_LE(questions, 3 * links);
  // All 1000 requests fold into one pending root, the first link.
  EXPECT_EQ(FlexManager().PendingRoots(), std::vector<IOVRFlexControl*>{chain.front()});
  // A change of the tree forgets the root found: a link that leaves the
  // chain asks for its own pass.
  chain[500]->SetParent(nullptr);
  // chain[600] now sits under chain[500], which has become a root, so it is chain[500] that gets
  // queued.
  FlexManager().AsyncRecalculateLayout(chain[600]);
  EXPECT_EQ(FlexManager().PendingRoots(),
            (std::vector<IOVRFlexControl*>{chain.front(), chain[500]}));
  TMainQueue::Process();
  // The last link was laid out exactly once, although many requests and two roots covered it.
  EXPECT_EQ(chain.back()->SentBounds.size(), 1u);
  // chain[500] left the chain, so it has to be freed on its own; freeing the first link frees
  // links 1 to 499.
  Free(chain[500]);
  Free(chain.front());
}

TEST_F(FlexManagerTreeTest, AChainDeeperThanYogaCanLayOutIsRefusedWithAnError) {
  const std::vector<TFakeFlexContainer*> chain = MakeChain(kYGMaxLayoutDepth + 2);
  // The expected refusal is built with the same format and limit that the manager uses.
  const std::string refusal = Format(SYogaTreeTooDeep, kYGMaxLayoutDepth);
  try {
    FlexManager().RecalculateLayout(chain.back());
    ADD_FAILURE() << "the chain was laid out";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), refusal);
  }
  // A refused layout sends no bounds to any control.
  EXPECT_TRUE(chain.back()->SentBounds.empty());
  // One link less is within the limit.
  chain[1]->SetParent(nullptr);
  FlexManager().RecalculateLayout(chain.back());
  EXPECT_EQ(chain.back()->SentBounds.size(), 1u);
  Free(chain[1]);
  Free(chain.front());
}

TEST_F(FlexManagerTreeTest, AfterShutDownNoManagerIsMadeAndFreeingAControlTouchesNothing) {
  Owned<TFakeFlexControl> control = Make<TFakeFlexControl>("A");
  // Shuts the units down, which takes the manager away while the control is still alive.
  FUnits.Shutdown();
  EXPECT_EQ(ExistingFlexManager(), nullptr);
  // After shutdown, asking for the manager raises rather than making a new one.
  EXPECT_THROW(FlexManager(), EovFlexManager);
  control.reset();
  // Freeing the control after shutdown makes no new manager either.
  EXPECT_EQ(ExistingFlexManager(), nullptr);
}

}  // namespace
}  // namespace ovr
