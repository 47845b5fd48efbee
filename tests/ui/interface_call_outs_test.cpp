// User code in hooks of controls, forms and components that frees, refuses or
// renames on the caller's way. A disabled case is a fault known and not yet
// mended: its comment says what happens today.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exceptions.h"
#include "tests/ui/forms_fixture.h"
#include "ui/form_manager.h"

namespace ovr::test {
namespace {

/// A form whose bounds hook runs the test's code once.
class THookedForm : public TovCustomForm {
 public:
  using TovCustomForm::TovCustomForm;
  std::function<void(THookedForm&)> OnAdjust;

 protected:
  void DoAdjustBounds(TRectF& bounds) override {
    if (const auto act = std::exchange(OnAdjust, nullptr)) {
      act(*this);
      return;
    }
    TovCustomForm::DoAdjustBounds(bounds);
  }
};

/// A control whose removal hook runs the test's code once, while the child
/// stands outside its list.
class TRemovalHooked : public TTestControl {
 public:
  using TTestControl::TTestControl;
  std::function<void(TovControl&)> OnRemove;
  std::string GetPresentationClassName() const override { return "TTestControl"; }

 protected:
  void DoRemoveControl(TovControl* child) override {
    TTestControl::DoRemoveControl(child);
    if (const auto act = std::exchange(OnRemove, nullptr)) act(*child);
  }
};

/// A container whose list hooks raise, as one that refuses a child does.
class TRaisingHooks : public TTestControl {
 public:
  using TTestControl::TTestControl;
  bool RaiseOnInsert = false;
  bool RaiseOnRemove = false;
  /// Keeps a newcomer out of the list, or a child in it, without a word.
  bool IgnoreInsert = false;
  bool IgnoreRemove = false;
  std::string GetPresentationClassName() const override { return "TTestControl"; }

 protected:
  void DoInsertControl(TovControl* child, int32_t index) override {
    if (RaiseOnInsert) throw EovException("no room");
    if (IgnoreInsert) return;
    TTestControl::DoInsertControl(child, index);
  }
  void DoRemoveControl(TovControl* child) override {
    if (RaiseOnRemove) throw EovException("stays");
    if (IgnoreRemove) return;
    TTestControl::DoRemoveControl(child);
  }
};

/// A control whose end a test can watch.
class TWatched : public TTestControl {
 public:
  using TTestControl::FLiveness;
  using TTestControl::TTestControl;
  std::string GetPresentationClassName() const override { return "TTestControl"; }
};

/// An owner whose rename check runs the test's code once.
class TCheckingOwner : public TComponent {
 public:
  using TComponent::TComponent;
  std::function<void(TComponent&)> OnValidate;

 protected:
  void ValidateRename(TComponent* component, const std::string& currentName,
                      const std::string& newName) override {
    TComponent::ValidateRename(component, currentName, newName);
    if (const auto act = std::exchange(OnValidate, nullptr)) act(*component);
  }
};

class InterfaceCallOuts : public FormsTest {};

// A form leaves full screen and goes back to it; the bounds hook asked for
// the frame to save frees the form: the setter ends quietly.
TEST_F(InterfaceCallOuts, AFullScreenFormFreedByItsBoundsHookIsLeftAlone) {
  Owned<TovCustomForm> main = MakeForm("M");
  THookedForm* form = MakeForm<THookedForm>("F").release();
  form->SetFullScreen(false);
  form->OnAdjust = [](THookedForm& self) { Free(&self); };
  form->SetFullScreen(true);
  EXPECT_EQ(FormManager().AllForms().size(), 1u);
}

// A shown form F, top and active over the main form M, is put inside a
// control (directly, or shown by the old parent's removal hook on its way):
// F leaves the stack but stays active, and M on top is never activated again.
TEST_F(InterfaceCallOuts, DISABLED_AFormThatBecomesNestedGivesUpTheActivation) {
  for (const bool byHook : {false, true}) {
    SCOPED_TRACE(byHook ? "shown by the old parent's removal hook" : "shown, then placed");
    Owned<TovCustomForm> main = MakeForm("M");
    Owned<TRemovalHooked> old = MakeControl<TRemovalHooked>("Old");
    Owned<TTestControl> box = MakeControl("Box");
    TovCustomForm* form = MakeForm("F").release();
    if (byHook) {
      form->SetParent(old.get());
      old->OnRemove = [](TovControl& child) { static_cast<TovCustomForm&>(child).Show(); };
    } else {
      form->Show();
    }
    form->SetParent(box.get());
    ASSERT_EQ(form->Parent(), box.get());
    EXPECT_FALSE(FormManager().IsStacked(form));
    EXPECT_EQ(FormManager().TopMost(), main.get());
    EXPECT_FALSE(form->IsActivated());
    EXPECT_TRUE(main->IsActivated());
    box.reset();
    old.reset();
    main.reset();
  }
}

// A container's insertion or removal hook raises before it changes its list
// (a container that refuses a child), or keeps the child out or in silently:
// the child is left naming a parent whose list lacks it, or in a list while
// it names none, and either side's free then reads the other after it went.
TEST_F(InterfaceCallOuts, DISABLED_AListHookThatRefusesLeavesParentAndListAgreeing) {
  enum class THook { RaiseOnInsert, IgnoreInsert, RaiseOnRemove, IgnoreRemove };
  const struct {
    const char* Name;
    THook Hook;
    bool InBoxFirst;
    void (*Act)(TovControl& child, TovControl& box);
  } cases[] = {
      {"moved in, the insertion raises", THook::RaiseOnInsert, false,
       [](TovControl& child, TovControl& box) { child.SetParent(&box); }},
      {"moved within, the insertion raises", THook::RaiseOnInsert, true,
       [](TovControl& child, TovControl&) { child.SetIndex(0); }},
      {"moved in, the insertion keeps it out", THook::IgnoreInsert, false,
       [](TovControl& child, TovControl& box) { child.SetParent(&box); }},
      {"moved within, the insertion keeps it out", THook::IgnoreInsert, true,
       [](TovControl& child, TovControl&) { child.SetIndex(0); }},
      {"taken out, the removal raises", THook::RaiseOnRemove, true,
       [](TovControl& child, TovControl&) { child.SetParent(nullptr); }},
      {"taken out, the removal keeps it in", THook::IgnoreRemove, true,
       [](TovControl& child, TovControl&) { child.SetParent(nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRaisingHooks* box = MakeControl<TRaisingHooks>("Box").release();
    AddChild(*box, "A");
    TWatched* child = MakeControl<TWatched>("B").release();
    if (c.InBoxFirst) child->SetParent(box);
    box->RaiseOnInsert = c.Hook == THook::RaiseOnInsert;
    box->IgnoreInsert = c.Hook == THook::IgnoreInsert;
    box->RaiseOnRemove = c.Hook == THook::RaiseOnRemove;
    box->IgnoreRemove = c.Hook == THook::IgnoreRemove;
    if (c.Hook == THook::IgnoreInsert || c.Hook == THook::IgnoreRemove)
      c.Act(*child, *box);
    else
      EXPECT_THROW(c.Act(*child, *box), EovException);
    box->RaiseOnInsert = box->IgnoreInsert = box->RaiseOnRemove = box->IgnoreRemove = false;
    const auto& listed = box->Controls();
    EXPECT_EQ(child->Parent() == box,
              std::find(listed.begin(), listed.end(), child) != listed.end());
    // The side that the fault leaves naming the other goes first.
    if (c.Hook != THook::RaiseOnRemove && c.Hook != THook::IgnoreRemove) {
      const TLivenessGuard childAlive(child->FLiveness);
      Free(box);
      if (childAlive.Alive()) Free(child);
    } else {
      Free(child);
      Free(box);
    }
  }
}

// The owner's rename check renames the component twice, the second time back
// to the name it had: that is the newest name, and the older rename stops.
TEST_F(InterfaceCallOuts, ARenameBackInsideTheCheckIsTheNewestName) {
  Owned<TCheckingOwner> owner = Make<TCheckingOwner>(nullptr);
  Owned<TComponent> component = Make<TComponent>(owner.get());
  component->SetName("A");
  owner->OnValidate = [](TComponent& renamed) {
    renamed.SetName("Tmp");
    renamed.SetName("A");
  };
  component->SetName("B");
  EXPECT_EQ(owner->OnValidate, nullptr) << "the check did not run";
  EXPECT_EQ(component->Name(), "A");
  EXPECT_EQ(owner->FindComponent("A"), component.get());
  component.reset();
}

// The moved control's presentation, told of its new parent, moves it away
// and back: the newer moves told the parent, and the older insertion follows.
TEST_F(InterfaceCallOuts, DISABLED_AMoveAwayAndBackTellsTheParentOneInsertionLast) {
  Owned<TTestControl> from = MakeControl("From");
  Owned<TTestControl> to = MakeControl("To");
  Owned<TTestControl> away = MakeControl("Away");
  TTestControl* item = AddChild(*from, "I");
  TRecordingObserver heard;
  const TovNotificationTypes types{TovNotificationType::ChildInserted,
                                   TovNotificationType::ChildRemoved};
  to->SubscribeOnNotification(&heard, types);
  bool done = false;
  PresentationOf(item).OnMessage = [&](TTestPresentation&, const TTestPresentation::TRecord& r) {
    if (r.MsgID != MessageId(TovControlMessage::Parent) || std::exchange(done, true)) return;
    item->SetParent(away.get());
    item->SetParent(to.get());
  };
  item->SetParent(to.get());
  PresentationOf(item).OnMessage = nullptr;
  to->UnsubscribeOnNotification(&heard, types);
  ASSERT_TRUE(done);
  ASSERT_EQ(item->Parent(), to.get());
  // What a list that follows the notifications holds.
  std::vector<std::string> mirror;
  for (const std::string& note : heard.Heard)
    if (note == "I ChildInserted")
      mirror.push_back("I");
    else
      std::erase(mirror, "I");
  EXPECT_EQ(mirror, std::vector<std::string>{"I"}) << ::testing::PrintToString(heard.Heard);
}

// A bounds change that moves and resizes; the move's handler snaps the
// position to a grid: the size, which nothing newer asked for, never comes.
TEST_F(InterfaceCallOuts, DISABLED_AMoveSnappedByItsHandlerStillTakesTheNewSize) {
  Owned<TTestControl> control = MakeControl("A");
  struct TSnapper : TObject {
    void Moved(TObject* sender, TPointF point) {
      auto& moved = static_cast<TovControl&>(*sender);
      moved.Position()->SetX(std::floor(point.X / 10) * 10);
    }
  } snapper;
  control->SetOnPositionChanged(TovPositionChangedEvent::Bind<&TSnapper::Moved>(&snapper));
  control->SetBounds({13, 0, 53, 20});
  EXPECT_EQ(control->Position()->X(), 10.0f);
  EXPECT_EQ(control->Size()->Width(), 40.0f);
  EXPECT_EQ(control->Size()->Height(), 20.0f);
}

}  // namespace
}  // namespace ovr::test
