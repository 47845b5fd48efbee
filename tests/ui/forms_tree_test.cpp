// A control that moves into a form while the code it calls frees controls:
// the parent setter and the walk that gives the subtree its form go on only
// while what they touch is alive.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/forms_fixture.h"

namespace ovr::test {
namespace {

using M = TovControlMessage;

/// Runs a hook when its parent changed.
class THookedControl : public TTestControl {
  OVR_PERSISTENT(THookedControl)

 public:
  using TTestControl::TTestControl;
  std::function<void()> ParentChanged;

 protected:
  void DoParentChanged() override {
    TTestControl::DoParentChanged();
    if (const auto hook = ParentChanged) hook();
  }
  std::string GetPresentationClassName() const override { return "TTestControl"; }
};

constinit const TClassInfo THookedControl::StaticClassInfo =
    DescribeClass<THookedControl, TTestControl>("Tests.Forms");

/// Frees its victim when it hears the notification it waits for.
class TFreeingObserver : public IOVRNotificationObserver<TovNotificationType> {
 public:
  void OnNotification(TObject* sender, TovNotificationType type) override {
    (void)sender;
    if (type == Type && Victim) Free(std::exchange(Victim, nullptr));
  }
  TovNotificationType Type = TovNotificationType::Destroying;
  TObject* Victim = nullptr;
};

/// R, a flex container, holds Panel and then S, both flex items; Panel holds
/// A and B; F is a form. All of them are owned by one component.
struct TTree {
  /// Outlives the controls it may be subscribed to.
  TFreeingObserver Observer;
  Owned<TComponent> Owner = Make<TComponent>(nullptr);
  TTestContainer* R = nullptr;
  THookedControl* Panel = nullptr;
  TTestControl* S = nullptr;
  TTestControl* A = nullptr;
  TTestControl* B = nullptr;
  TovCustomForm* F = nullptr;

  /// "Name(parent)" of each control still alive, in a fixed order.
  std::string Describe() const {
    std::string text;
    for (const char* name : {"R", "S", "Panel", "A", "B", "F"}) {
      const auto* control = dynamic_cast<const TovControl*>(Owner->FindComponent(name));
      if (!control) continue;
      if (!text.empty()) text += " ";
      text += std::string(name) + "(" + (control->Parent() ? control->Parent()->Name() : "") + ")";
    }
    return text;
  }
};

class TovFormTreeTest : public FormsTest {
 public:
  void Build(TTree& tree) {
    tree.F = Make<TovCustomForm>(tree.Owner.get()).release();
    tree.F->SetName("F");
    tree.R = MakeControl<TTestContainer>("R", tree.Owner.get()).release();
    tree.Panel = AddChild<THookedControl>(*tree.R, "Panel", tree.Owner.get());
    tree.S = AddChild(*tree.R, "S", tree.Owner.get());
    for (TovControl* item :
         {static_cast<TovControl*>(tree.Panel), static_cast<TovControl*>(tree.S)})
      item->SetPositionMode(TovPositionMode::Relative);
    tree.A = AddChild(*tree.Panel, "A", tree.Owner.get());
    tree.B = AddChild(*tree.Panel, "B", tree.Owner.get());
  }

  /// The first time `control` hears `id` while `when` holds, `victim` is freed.
  void FreeOn(TovControl* control, M id, std::function<bool()> when, TObject* victim) {
    // Shared: the presentation calls a copy of its handler.
    auto fired = std::make_shared<bool>(false);
    PresentationOf(control).OnMessage =
        [id, when, victim, fired](TTestPresentation&, const TTestPresentation::TRecord& record) {
          if (*fired || record.MsgID != Msg(id) || !when()) return;
          *fired = true;
          Free(victim);
        };
  }
};

TEST_F(TovFormTreeTest, TheParentSetterAndTheFormWalkStopAtWhatHandlersFreed) {
  const std::string untouchedRest = "R() S(R) F()";
  const struct {
    const char* name;
    std::function<void(TovFormTreeTest&, TTree&)> arm;
    std::string after;
  } cases[] = {
      {"the old parent's pass frees the control",
       [](TovFormTreeTest& t, TTree& tree) {
         t.FreeOn(
             tree.S, M::Bounds, [&tree] { return tree.Panel->Parent() == nullptr; }, tree.Panel);
       },
       untouchedRest},
      {"the old parent's pass frees the new parent",
       [](TovFormTreeTest& t, TTree& tree) {
         t.FreeOn(
             tree.S, M::Bounds, [&tree] { return tree.Panel->Parent() == nullptr; }, tree.F);
       },
       "R() S(R) Panel() A(Panel) B(Panel)"},
      {"the parent message frees the control",
       [](TovFormTreeTest& t, TTree& tree) {
         t.FreeOn(
             tree.Panel, M::Parent, [] { return true; }, tree.Panel);
       },
       untouchedRest},
      {"the control's theme frees it before its children get the form",
       [](TovFormTreeTest& t, TTree& tree) {
         t.FreeOn(
             tree.Panel, M::Theme, [] { return true; }, tree.Panel);
       },
       untouchedRest},
      {"a child's form change frees the next child",
       [](TovFormTreeTest& t, TTree& tree) {
         t.FreeOn(
             tree.A, M::FormChanged, [] { return true; }, tree.B);
       },
       "R() S(R) Panel(F) A(Panel) F()"},
      {"a child's form change frees the control that walks",
       [](TovFormTreeTest& t, TTree& tree) {
         t.FreeOn(
             tree.A, M::FormChanged, [] { return true; }, tree.Panel);
       },
       untouchedRest},
      {"the control's parent change frees it",
       [](TovFormTreeTest&, TTree& tree) {
         tree.Panel->ParentChanged = [&tree] { Free(std::exchange(tree.Panel, nullptr)); };
       },
       untouchedRest},
      {"the old parent's observer frees the control",
       [](TovFormTreeTest&, TTree& tree) {
         tree.Observer.Type = TovNotificationType::ChildRemoved;
         tree.Observer.Victim = tree.Panel;
         tree.R->SubscribeOnNotification(&tree.Observer, TovNotificationType::ChildRemoved);
       },
       untouchedRest},
      {"the new parent's observer frees the control",
       [](TovFormTreeTest&, TTree& tree) {
         tree.Observer.Type = TovNotificationType::ChildInserted;
         tree.Observer.Victim = tree.Panel;
         tree.F->SubscribeOnNotification(&tree.Observer, TovNotificationType::ChildInserted);
       },
       untouchedRest},
      {"measuring the control for its settings frees it",
       [](TovFormTreeTest& t, TTree& tree) {
         tree.Panel->SetAutosize({TovSizeDimension::Width});
         t.FreeOn(
             tree.Panel, M::MeasureSize, [&tree] { return tree.Panel->Parent() == tree.F; },
             tree.Panel);
       },
       untouchedRest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTree tree;
    Build(tree);
    c.arm(*this, tree);
    THookedControl* const panel = tree.Panel;
    panel->SetParent(tree.F);
    EXPECT_EQ(tree.Describe(), c.after);
  }
}

}  // namespace
}  // namespace ovr::test
