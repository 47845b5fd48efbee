// Controls whose handlers, hooks and observers make a newer request while
// an older one is on its way: the control ends in the newer state, and the
// observers and ancestors hear the newer change last, not the older one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/controls_fixture.h"

namespace ovr::test {
namespace {

/// Runs a test's code as an observer, or as a move, resize or enter handler
/// (whose type is then `Destroying`, which no handler is about).
class THandler : public TObject, public IOVRNotificationObserver<TovNotificationType> {
 public:
  void OnNotification(TObject* sender, TovNotificationType type) override { Code(sender, type); }
  void Moved(TObject* sender, TPointF) { Code(sender, TovNotificationType::Destroying); }
  void Resized(TObject* sender, TSizeF) { Code(sender, TovNotificationType::Destroying); }
  void Entered(TObject* sender) { Code(sender, TovNotificationType::Destroying); }
  TovPositionChangedEvent MoveEvent() {
    return TovPositionChangedEvent::Bind<&THandler::Moved>(this);
  }
  TovResizedEvent ResizeEvent() { return TovResizedEvent::Bind<&THandler::Resized>(this); }
  TNotifyEvent EnterEvent() { return TNotifyEvent::Bind<&THandler::Entered>(this); }
  std::function<void(TObject* sender, TovNotificationType type)> Code = [](TObject*,
                                                                           TovNotificationType) {};
};

using ControlsNewestRequest = ControlsTest;

std::vector<std::string> NamesOf(const std::vector<TovControl*>& controls) {
  std::vector<std::string> names;
  for (const TovControl* control : controls) names.push_back(control->Name());
  return names;
}

TEST_F(ControlsNewestRequest, ObserversAfterOneThatUndoesTheChangeHearOnlyTheNewerOne) {
  // Two observers of the list; the first undoes what it hears once (takes
  // an inserted item elsewhere, puts a removed one back), the second notes
  // what it hears. Its last word on the item agrees with where the item is.
  struct TCase {
    const char* Name;
    TovNotificationType Undone;  ///< what the first undoes
    bool FromList;               ///< the item starts in the list and is removed
    std::vector<std::string> SecondHeard;
  };
  const TCase cases[] = {
      {"an insertion taken back", TovNotificationType::ChildInserted, false, {"I removed"}},
      {"a removal taken back", TovNotificationType::ChildRemoved, true, {"I inserted"}},
      {"an insertion kept", TovNotificationType::Destroying, false, {"I inserted"}},
      {"a removal kept", TovNotificationType::Destroying, true, {"I removed"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THandler first, second;
    Owned<TTestContainer> list = MakeControl<TTestContainer>("List");
    Owned<TTestContainer> other = MakeControl<TTestContainer>("Other");
    TovControl* item = AddChild(c.FromList ? *list : *other, "I");
    bool undone = false;
    std::vector<std::string> secondHeard;
    first.Code = [&](TObject*, TovNotificationType type) {
      if (type != c.Undone || std::exchange(undone, true)) return;
      item->SetParent(c.FromList ? list.get() : other.get());
    };
    second.Code = [&](TObject* sender, TovNotificationType type) {
      secondHeard.push_back(
          static_cast<TovControl*>(sender)->Name() +
          (type == TovNotificationType::ChildInserted ? " inserted" : " removed"));
    };
    const TovNotificationTypes types{TovNotificationType::ChildInserted,
                                     TovNotificationType::ChildRemoved};
    list->SubscribeOnNotification(&first, types);
    list->SubscribeOnNotification(&second, types);
    item->SetParent(c.FromList ? other.get() : list.get());
    EXPECT_EQ(secondHeard, c.SecondHeard);
    EXPECT_EQ(item->Parent() == list.get(), secondHeard.back() == "I inserted");
    list->UnsubscribeOnNotification(&first, types);
    list->UnsubscribeOnNotification(&second, types);
  }
}

TEST_F(ControlsNewestRequest, BoundsSetAnewByAHandlerAreTheOnesTheControlEndsWith) {
  // A 50 x 50 control at (0, 0) is given (10, 10, 110, 110); its move or
  // resize handler asks once for other bounds or another size on the way.
  struct TCase {
    const char* Name;
    bool OnMove;  ///< the move handler acts, else the resize handler
    std::function<void(TovControl& control)> React;
    TRectF Expected;
  };
  const TCase cases[] = {
      {"the move asks for other bounds",
       true,
       [](TovControl& control) {
         control.SetBounds({5, 5, 25, 25});
       },
       {5, 5, 25, 25}},
      {"the move asks for another width",
       true,
       [](TovControl& control) { control.SetWidth(30); },
       {10, 10, 40, 60}},
      {"the move asks for other bounds of the same size",
       true,
       [](TovControl& control) {
         control.SetBounds({20, 20, 70, 70});
       },
       {20, 20, 70, 70}},
      {"the resize asks for other bounds",
       false,
       [](TovControl& control) {
         control.SetBounds({5, 5, 25, 25});
       },
       {5, 5, 25, 25}},
      {"nothing more", true, [](TovControl&) {}, {10, 10, 110, 110}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THandler handler;
    bool reacted = false;
    Owned<TTestControl> control = MakeControl("C");
    control->SetBounds({0, 0, 50, 50});
    handler.Code = [&](TObject*, TovNotificationType) {
      if (!std::exchange(reacted, true)) c.React(*control);
    };
    if (c.OnMove)
      control->SetOnPositionChanged(handler.MoveEvent());
    else
      control->SetOnResized(handler.ResizeEvent());
    control->SetBounds({10, 10, 110, 110});
    EXPECT_TRUE(reacted);
    const TRectF bounds = control->Bounds();
    EXPECT_EQ(bounds, c.Expected);
  }
}

TEST_F(ControlsNewestRequest, FocusGivenAwayOnTheWayIsNotClimbedForTheOldHolder) {
  // R > M > L and R > K. L gets the focus; its enter handler, or M's hook on
  // the way up, gives the focus to K, as a form skips a field: the platform
  // tells L it lost it and K it has it. The ancestors' last word is K.
  class THooked : public TTestControl {
   public:
    using TTestControl::TTestControl;
    std::function<void()> After;

   protected:
    void DoChildFocused(TovControl* child) override {
      TTestControl::DoChildFocused(child);
      if (const auto after = std::exchange(After, nullptr)) after();
    }
  };
  struct TCase {
    const char* Name;
    const char* GivenAwayBy;  ///< "L", "M" or "" for nobody
    std::vector<std::string> RootHeard;
    std::vector<std::string> MiddleHeard;
  };
  const TCase cases[] = {
      {"L's enter handler gives it away", "L", {"K"}, {}},
      {"M's hook gives it away", "M", {"K"}, {"L"}},
      {"nobody gives it away", "", {"L"}, {"L"}},
  };
  const auto focus = [](TovControl& control, bool focused) {
    TovMessage<bool> message{Msg(TovControlMessage::FocusChanged), focused};
    control.Dispatch(TovMessageRef::Of(message));
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TTestControl> root = MakeControl("R");
    THooked* m = AddChild<THooked>(*root, "M");
    TovControl* l = AddChild(*m, "L");
    TovControl* k = AddChild(*root, "K");
    const auto giveAway = [&] {
      focus(*l, false);
      focus(*k, true);
    };
    THandler enter;
    enter.Code = [&](TObject*, TovNotificationType) { giveAway(); };
    if (std::string(c.GivenAwayBy) == "L") l->SetOnEnter(enter.EnterEvent());
    if (std::string(c.GivenAwayBy) == "M") m->After = giveAway;
    focus(*l, true);
    EXPECT_EQ(NamesOf(root->FocusedChildren), c.RootHeard);
    EXPECT_EQ(NamesOf(m->FocusedChildren), c.MiddleHeard);
  }
}

}  // namespace
}  // namespace ovr::test
