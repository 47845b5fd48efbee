// Controls whose destruction has begun, and controls on their way out of a
// parent, under user code that links, moves, re-indexes or frees them: the
// links are refused before anything changes, the walks stop or skip what
// went, and freeing a tree of any depth takes bounded stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"
#include "graphics/canvas.h"
#include "tests/support/fake_services.h"
#include "tests/ui/controls_fixture.h"
#include "ui/diagnostics.h"
#include "ui/layout.h"

namespace ovr::test {
namespace {

/// Runs a test's code as a control's event handler or observer, and keeps
/// the texts of what that code raised.
class TUserCode : public TObject, public IOVRNotificationObserver<TovNotificationType> {
 public:
  void Run(TObject* sender) {
    try {
      if (const auto code = Code) code(sender);
    } catch (const Exception& e) {
      Raised.push_back(e.Message());
    }
  }
  void Resized(TObject* sender, TSizeF) { Run(sender); }
  void OnNotification(TObject* sender, TovNotificationType) override { Run(sender); }
  TNotifyEvent Event() { return TNotifyEvent::Bind<&TUserCode::Run>(this); }
  TovResizedEvent ResizeEvent() { return TovResizedEvent::Bind<&TUserCode::Resized>(this); }

  std::function<void(TObject* sender)> Code;
  std::vector<std::string> Raised;
};

/// Counts the controls destroyed through its handler.
class TDestroyCount : public TObject {
 public:
  void Destroyed(TObject*) { ++Count; }
  TNotifyEvent Event() { return TNotifyEvent::Bind<&TDestroyCount::Destroyed>(this); }
  int Count = 0;
};

/// Notes the tags of the controls destroyed through its handler, in order.
class TOrder : public TObject {
 public:
  void Destroyed(TObject* sender) { Order.push_back(dynamic_cast<TovControl&>(*sender).Tag()); }
  std::vector<int> Order;
};

class ControlsDestroying : public LayoutsTest {
 protected:
  /// A 300 x 200 row layout with relative 50 x 40 children "A", "B", ...;
  /// the last one grows into the room the others leave.
  Owned<TovLayout> MakeRow(int children) {
    Owned<TovLayout> layout = MakeControl<TovLayout>("L");
    layout->Size()->SetSizeF(300, 200);
    for (int i = 0; i < children; ++i) {
      Owned<TTestControl> child = MakeControl(std::string(1, static_cast<char>('A' + i)));
      child->SetPositionMode(TovPositionMode::Relative);
      child->Size()->SetSizeF(50, 40);
      if (i == children - 1) child->Alignment()->SetFlexGrow(1);
      child.release()->SetParent(layout.get());
    }
    return layout;
  }
};

// --- Links to a control whose destruction has begun ---------------------------------

TEST_F(ControlsDestroying, LinksToOrFromAControlBeingFreedAreRefusedBeforeAnythingChanges) {
  // Each case frees P, with child C under it; O is owned by P but sits under
  // the root R; X is a control of its own. User code runs at C's or O's call
  // out and tries to link X and P.
  struct TWorld {
    TovControl* P;
    TovControl* C;
    TovControl* O;
    TovControl* X;
  };
  const struct {
    const char* name;
    bool fromOwned;  ///< O's OnDestroy acts, else C's
    bool observer;   ///< C's destroying observer acts, else its OnDestroy
    std::function<void(TWorld&)> act;
  } cases[] = {
      {"a child's OnDestroy gives the parent a child", false, false,
       [](TWorld& w) { w.X->SetParent(w.P); }},
      {"a child's OnDestroy gives the parent a parent", false, false,
       [](TWorld& w) { w.P->SetParent(w.X); }},
      {"a child's destroying observer gives the parent a child", false, true,
       [](TWorld& w) { w.X->SetParent(w.P); }},
      {"a child's destroying observer inserts into the parent", false, true,
       [](TWorld& w) { w.P->InsertControl(w.X, 0); }},
      {"an owned control elsewhere gives its owner a child", true, false,
       [](TWorld& w) { w.X->SetParent(w.P); }},
      {"an owned control elsewhere gives its owner a parent", true, false,
       [](TWorld& w) { w.P->SetParent(w.X); }},
      {"a child's OnDestroy puts itself back", false, false,
       [](TWorld& w) { w.C->SetParent(w.P); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TTestContainer> root = MakeControl<TTestContainer>("R");
    Owned<TTestControl> x = MakeControl("X");
    Owned<TTestContainer> p = MakeControl<TTestContainer>("P");
    TWorld world{p.get(), AddChild(*p, "C"), AddChild(*root, "O", p.get()), x.get()};
    TUserCode code;
    code.Code = [&](TObject*) { c.act(world); };
    if (c.fromOwned)
      world.O->SetOnDestroy(code.Event());
    else if (c.observer)
      world.C->SubscribeOnNotification(&code, TovNotificationType::Destroying);
    else
      world.C->SetOnDestroy(code.Event());
    p.reset();
    ASSERT_EQ(code.Raised.size(), 1u);
    EXPECT_NE(code.Raised[0].find("cannot be linked: its destruction has begun"), std::string::npos)
        << code.Raised[0];
    // Nothing links to the freed parent.
    EXPECT_EQ(x->Parent(), nullptr);
    EXPECT_EQ(x->ControlsCount(), 0);
    EXPECT_EQ(root->ControlsCount(), 0);
  }
}

TEST_F(ControlsDestroying, AControlThatItsOwnersFreeingMarkedTakesNoChild) {
  // The owner frees the second control first; the first is marked already.
  Owned<TTestContainer> target = MakeControl<TTestContainer>("T");
  Owned<TTestControl> x = MakeControl("X");
  Owned<TComponent> owner = Make<TComponent>(nullptr);
  TTestControl* first = AddChild(*target, "First", owner.get());
  TTestControl* second = AddChild(*target, "Second", owner.get());
  TUserCode code;
  code.Code = [&](TObject*) { x->SetParent(first); };
  second->SetOnDestroy(code.Event());
  owner.reset();
  ASSERT_EQ(code.Raised.size(), 1u);
  EXPECT_NE(code.Raised[0].find("First"), std::string::npos) << code.Raised[0];
  EXPECT_EQ(x->Parent(), nullptr);
  EXPECT_EQ(target->ControlsCount(), 0);
}

// --- Leaving a parent whose pass runs user code -------------------------------------

TEST_F(ControlsDestroying, AControlLeavingItsParentNamesNoParentWhileTheOldParentsPassRuns) {
  // A moves from the row, which stands in form F, to N; the row's pass gives
  // its last child the room A leaves and fires its resize, whose handler acts.
  struct TWorld {
    TovControl* Form;
    TovLayout* Row;
    TovControl* A;
    TovControl* Next;
  };
  enum TEnd { InRow, InNext, Out };  ///< where A ends
  const struct {
    const char* name;
    std::function<void(TWorld&)> act;
    TEnd end;
  } cases[] = {
      {"the old parent freed",
       [](TWorld& w) {
         Free(std::exchange(w.Row, nullptr));
         // What the leaving control answers reads nothing of a freed parent.
         (void)w.A->AbsoluteEnabled();
         (void)w.A->Index();
         w.A->Realign();
       },
       InNext},
      {"the form freed, then a control linked under the leaving one",
       [](TWorld& w) {
         w.Row = nullptr;
         Free(std::exchange(w.Form, nullptr));
         EXPECT_EQ(w.A->Form(), nullptr);
         // Its new child takes the form link from it.
         Make<TTestControl>(nullptr).release()->SetParent(w.A);
       },
       InNext},
      {"the leaving control re-indexed", [](TWorld& w) { w.A->SetIndex(1); }, InNext},
      {"the leaving control put back", [](TWorld& w) { w.A->SetParent(w.Row); }, InRow},
      {"the leaving control taken out", [](TWorld& w) { w.A->SetParent(nullptr); }, Out},
      // Outside the tree it is nobody's descendant: the move must not close a cycle.
      {"the new parent hung below the leaving control", [](TWorld& w) { w.Next->SetParent(w.A); },
       Out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TWorld w{Make<TTestForm>(nullptr).release(), MakeRow(3).release(), nullptr, nullptr};
    w.Row->SetParent(w.Form);
    w.A = w.Row->Controls()[0];
    Owned<TTestContainer> next = MakeControl<TTestContainer>("N");
    w.Next = next.get();
    TUserCode code;
    std::vector<std::string> seen;
    code.Code = [&](TObject*) {
      code.Code = nullptr;
      seen.push_back(w.A->Parent() ? "parent" : "none");
      c.act(w);
    };
    w.Row->Controls()[2]->SetOnResized(code.ResizeEvent());
    w.A->SetParent(next.get());
    EXPECT_EQ(seen, std::vector<std::string>{"none"});
    EXPECT_TRUE(code.Raised.empty());
    // In one list only: the one its parent link names.
    const auto count = [&w](TovControl* parent) {
      return parent ? std::count(parent->Controls().begin(), parent->Controls().end(), w.A) : 0;
    };
    EXPECT_EQ(count(w.Row) + count(next.get()), c.end == Out ? 0 : 1);
    TovControl* const parents[] = {w.Row, next.get(), nullptr};
    EXPECT_EQ(w.A->Parent(), parents[c.end]);
    Free(w.Form);
    if (c.end == Out) {
      // A is a root of its own; N, when it went below A, goes along.
      if (next->Parent() == w.A) (void)next.release();
      Free(w.A);
    }
  }
}

// --- Walks over the children ------------------------------------------------------

TEST_F(ControlsDestroying, DeleteControlsStopsWhenAChildsOnDestroyFreesTheParent) {
  TovControl* parent = MakeControl<TTestContainer>("P").release();
  TDestroyCount destroyed;
  TUserCode code;
  for (const char* name : {"A", "B", "C"}) AddChild(*parent, name)->SetOnDestroy(destroyed.Event());
  // The last child goes first; its handler frees the parent, which frees the rest.
  code.Code = [&](TObject*) { Free(std::exchange(parent, nullptr)); };
  parent->Controls().back()->SetOnDestroy(code.Event());
  parent->DeleteControls();
  EXPECT_EQ(parent, nullptr);
  EXPECT_EQ(destroyed.Count, 2);
}

TEST_F(ControlsDestroying, BoundsQueriesThatFreeTheControlEndWhatAskedThem) {
  fakes::TRegisteredService<fakes::TFakeScreenService> screen;
  // The snapshot: the control's own answer frees it.
  TovControl* control = MakeControl("S").release();
  PresentationOf(control).OnMessage = [&](TTestPresentation&, const TTestPresentation::TRecord& r) {
    if (r.MsgID == Msg(TovControlMessage::AdjustBounds)) Free(std::exchange(control, nullptr));
  };
  EXPECT_FALSE(control->CreateSnapshot());
  EXPECT_EQ(control, nullptr);

  // The hit test of a child that its own answer frees: the walk goes on
  // without it and finds the parent.
  Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
  parent->Size()->SetSizeF(100, 100);
  TovControl* child = AddChild(*parent, "C");
  PresentationOf(child).OnMessage = [&](TTestPresentation&, const TTestPresentation::TRecord& r) {
    if (r.MsgID == Msg(TovControlMessage::AdjustBounds)) Free(std::exchange(child, nullptr));
  };
  EXPECT_EQ(parent->ControlAtPoint({10, 10}), parent.get());
  EXPECT_EQ(child, nullptr);
  EXPECT_EQ(parent->ControlsCount(), 0);
}

// --- Deep trees -------------------------------------------------------------------

TEST_F(ControlsDestroying, FreeingADeepChainTakesBoundedStackAndKeepsTheOrder) {
  // Each control is the child of the one before; freeing the root nested one
  // frame group per level and overflowed the stack long before the end.
  // Under a form, each level also leaves the form as the tree goes.
  constexpr int kDepth = 20000;
  TOrder notes;
  std::vector<int>& order = notes.Order;
  TovControl* root = nullptr;
  TovControl* last = nullptr;
  for (const bool inForm : {false, true}) {
    SCOPED_TRACE(inForm ? "in a form" : "plain");
    order.clear();
    root = last = inForm ? Make<TTestForm>(nullptr).release() : nullptr;
    if (root) root->SetTag(-1);
    for (int i = 0; i < kDepth; ++i) {
      TovControl* control = Make<TTestControl>(nullptr).release();
      control->SetTag(i);
      control->SetOnDestroy(TNotifyEvent::Bind<&TOrder::Destroyed>(&notes));
      // Hidden, so that no layout pass runs while the chain grows.
      control->SetVisible(false);
      if (last) control->SetParent(last);
      if (!root) root = control;
      last = control;
    }
    EXPECT_EQ(last->Form(), inForm ? root : nullptr);
    Free(root);
    ASSERT_EQ(order.size(), static_cast<size_t>(kDepth));
    // Each level is told before the one below it.
    for (int i = 0; i < kDepth; ++i)
      if (order[static_cast<size_t>(i)] != i) {
        ADD_FAILURE() << "level " << i << " told as " << order[static_cast<size_t>(i)];
        break;
      }
  }
  // A wide tree under deep levels still goes last child first.
  order.clear();
  root = last = nullptr;
  for (int i = 0; i < 100; ++i) {
    TovControl* control = Make<TTestControl>(nullptr).release();
    control->SetTag(i);
    control->SetOnDestroy(TNotifyEvent::Bind<&TOrder::Destroyed>(&notes));
    if (last) control->SetParent(last);
    if (!root) root = control;
    last = control;
  }
  for (int i = 0; i < 3; ++i) {
    TovControl* leaf = Make<TTestControl>(nullptr).release();
    leaf->SetTag(1000 + i);
    leaf->SetOnDestroy(TNotifyEvent::Bind<&TOrder::Destroyed>(&notes));
    TovControl* below = Make<TTestControl>(nullptr).release();
    below->SetTag(2000 + i);
    below->SetOnDestroy(TNotifyEvent::Bind<&TOrder::Destroyed>(&notes));
    leaf->SetParent(last);
    below->SetParent(leaf);
  }
  Free(root);
  const std::vector<int> tail(order.end() - 6, order.end());
  EXPECT_EQ(tail, (std::vector<int>{1002, 2002, 1001, 2001, 1000, 2000}));
}

}  // namespace
}  // namespace ovr::test
