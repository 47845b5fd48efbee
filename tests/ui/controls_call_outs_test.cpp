// Controls under user code run by their hooks, observers, broadcasts and
// handlers: a hook that frees what it was handed ends the call quietly, no
// later observer is handed a freed sender, and the presentation's last
// message carries the newest request, not one that the call-out overtook.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/message_manager.h"
#include "tests/ui/controls_fixture.h"
#include "ui/layout.h"

namespace ovr::test {
namespace {

/// A container whose overridable hooks run a test's code after the base,
/// with the name of the hook and the control the hook was handed.
class TTrapContainer : public TTestContainer {
 public:
  using TTestContainer::TTestContainer;
  std::function<void(const std::string& hook, TovControl* self, TovControl* handed)> Trap;
  /// Children beyond this many are freed as they come in.
  int Room = 1 << 20;
  /// False: newcomers are not put in the list (the base is not called).
  bool TakeIn = true;

 protected:
  void DoInsertControl(TovControl* child, int32_t index) override {
    if (TakeIn) TTestContainer::DoInsertControl(child, index);
    if (ControlsCount() > Room) Free(child);
    Run("DoInsertControl", child);
  }
  void DoRemoveControl(TovControl* child) override {
    TTestContainer::DoRemoveControl(child);
    Run("DoRemoveControl", child);
  }
  void DoParentChanged() override {
    TTestContainer::DoParentChanged();
    Run("DoParentChanged", this);
  }
  void DoFormChanged() override {
    TTestContainer::DoFormChanged();
    Run("DoFormChanged", this);
  }
  void ApplyTheme(const TovThemeName& themeName) override {
    TTestContainer::ApplyTheme(themeName);
    Run("ApplyTheme", this);
  }
  void DoAdjustBounds(TRectF& bounds) override {
    TTestContainer::DoAdjustBounds(bounds);
    Run("DoAdjustBounds", this);
  }
  void DoChildFocused(TovControl* child) override {
    TTestContainer::DoChildFocused(child);
    Run("DoChildFocused", child);
  }
  void DoChildBoundsChanged(TovControl* child) override {
    TTestContainer::DoChildBoundsChanged(child);
    Run("DoChildBoundsChanged", child);
  }
  void DoBoundsChanged() override {
    TTestContainer::DoBoundsChanged();
    Run("DoBoundsChanged", this);
  }

 private:
  void Run(const std::string& hook, TovControl* handed) {
    if (const auto trap = Trap) trap(hook, this, handed);
  }
};

/// Runs a test's code as an observer, a resize or a move handler.
class TCallOut : public TObject, public IOVRNotificationObserver<TovNotificationType> {
 public:
  void OnNotification(TObject* sender, TovNotificationType) override { Code(sender); }
  void Resized(TObject* sender, TSizeF) { Code(sender); }
  void Moved(TObject* sender, TPointF) { Code(sender); }
  TovResizedEvent ResizeEvent() { return TovResizedEvent::Bind<&TCallOut::Resized>(this); }
  TovPositionChangedEvent MoveEvent() {
    return TovPositionChangedEvent::Bind<&TCallOut::Moved>(this);
  }
  std::function<void(TObject* sender)> Code = [](TObject*) {};
};

class ControlsCallOuts : public LayoutsTest {
 protected:
  /// The last of `ids` that `control`'s presentation got, or 0.
  uint16_t LastOf(const TovControl* control, std::vector<TovControlMessage> ids) const {
    const std::vector<uint16_t> all = MessagesOf(control);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      for (TovControlMessage id : ids)
        if (*it == Msg(id)) return *it;
    return 0;
  }
};

// --- Hooks that free what they were handed ---------------------------------------

TEST_F(ControlsCallOuts, AnInsertionHookThatFreesOrMovesTheNewcomerEndsTheCallQuietly) {
  // The box has room for two and frees a newcomer beyond; or it hands the
  // newcomer on to the overflow container; or it frees itself, with or
  // without having taken the newcomer in.
  struct TCase {
    const char* Name;
    std::function<void(TTrapContainer& box, TovControl& b, TovControl& c, TovControl& overflow)>
        Act;
    std::vector<std::string> Gone;
    std::vector<std::string> Box;  ///< ignored when the box went
    const char* NewcomerParent;    ///< the name of C's parent at the end, "" for none
    /// What the overflow container heard of C leaving it: nothing of a C that
    /// went, or that is back in it.
    std::vector<std::string> OverflowHeard;
  };
  const TCase cases[] = {
      {"a parent with no room frees it",
       [](TTrapContainer& box, TovControl&, TovControl& c, TovControl&) { c.SetParent(&box); },
       {"C"},
       {"A", "B"},
       "",
       {}},
      {"an insertion at a place with no room frees it",
       [](TTrapContainer& box, TovControl&, TovControl& c, TovControl&) {
         box.InsertControl(&c, 0);
       },
       {"C"},
       {"A", "B"},
       "",
       {}},
      {"a new place with no room frees the one moved",
       [](TTrapContainer& box, TovControl& b, TovControl&, TovControl&) {
         box.Room = 1;
         b.SetIndex(0);
       },
       {"B"},
       {"A"},
       "O",
       {}},
      {"the box hands it on",
       [](TTrapContainer& box, TovControl&, TovControl& c, TovControl& overflow) {
         box.Room = 3;
         box.Trap = [b = &box, o = &overflow](const std::string& hook, TovControl*,
                                              TovControl* handed) {
           if (hook == "DoInsertControl" && b->ControlsCount() > 2) handed->SetParent(o);
         };
         c.SetParent(&box);
       },
       {},
       {"A", "B"},
       "O",
       {}},
      {"the box frees itself with it",
       [](TTrapContainer& box, TovControl&, TovControl& c, TovControl&) {
         box.Room = 3;
         box.Trap = [b = &box](const std::string& hook, TovControl*, TovControl*) {
           if (hook == "DoInsertControl") Free(b);
         };
         c.SetParent(&box);
       },
       {"Box", "C", "B", "A"},
       {},
       "",
       {}},
      {"the box frees itself without taking it in",
       [](TTrapContainer& box, TovControl&, TovControl& c, TovControl&) {
         box.TakeIn = false;
         box.Trap = [b = &box](const std::string& hook, TovControl*, TovControl*) {
           if (hook == "DoInsertControl") Free(b);
         };
         c.SetParent(&box);
       },
       {"Box", "B", "A"},
       {},
       "",
       {"C ChildRemoved"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TEventLog gone;
    Owned<TTrapContainer> overflow = MakeControl<TTrapContainer>("O");
    TTrapContainer* box = MakeControl<TTrapContainer>("Box").release();
    box->SetOnDestroy(gone.Handler());
    box->Room = 2;
    TovControl* a = AddChild(*box, "A");
    TovControl* b = AddChild(*box, "B");
    Owned<TTestControl> third = MakeControl("C");
    TovControl* newcomer = third.release();
    // It comes from the overflow container, which hears it leave.
    newcomer->SetParent(overflow.get());
    TRecordingObserver heard;
    overflow->SubscribeOnNotification(&heard, TovNotificationType::ChildRemoved);
    for (TovControl* control : {a, b, newcomer}) control->SetOnDestroy(gone.Handler());
    ClearMessages();
    c.Act(*box, *b, *newcomer, *overflow);
    EXPECT_EQ(gone.Names, c.Gone);
    EXPECT_EQ(heard.Heard, c.OverflowHeard);
    const auto went = [&](const char* name) {
      return std::find(gone.Names.begin(), gone.Names.end(), name) != gone.Names.end();
    };
    if (!went("Box")) {
      EXPECT_EQ(NamesOf(*box), c.Box);
    }
    if (!went("C")) {
      const std::string parent = newcomer->Parent() ? newcomer->Parent()->Name() : "";
      EXPECT_EQ(parent, c.NewcomerParent);
      // The presentation's last word on its parent is the one that holds.
      const auto sent =
          PresentationOf(newcomer).ValuesOf<TovControl*>(Msg(TovControlMessage::Parent));
      if (!sent.empty()) {
        EXPECT_EQ(sent.back(), newcomer->Parent());
      }
      if (newcomer->Parent() != overflow.get()) Free(newcomer);
    }
    if (!went("Box")) Free(box);
  }
}

TEST_F(ControlsCallOuts, EveryHookThatFreesWhatItWasHandedEndsTheCallQuietly) {
  // F (a form) > P (a trap container) > M (a trap container) > L; the hook
  // named frees the control named, the one it was handed or its own, and the
  // operation goes on only with what is left.
  struct TCase {
    const char* Hook;
    const char* Frees;  ///< the name of the control handed that the hook frees
    std::function<void(TTestForm& form, TTrapContainer& p, TovControl& leaf)> Act;
  };
  const auto focus = [](TTestForm&, TTrapContainer&, TovControl& leaf) {
    TovMessage<bool> focused{Msg(TovControlMessage::FocusChanged), true};
    leaf.Dispatch(TovMessageRef::Of(focused));
  };
  const auto theme = [](TTestForm& form, TTrapContainer&, TovControl&) {
    form.SetThemeName("Dark");
  };
  const auto relink = [](TTestForm& form, TTrapContainer& p, TovControl&) {
    p.SetParent(nullptr);
    p.SetParent(&form);
  };
  const auto leave = [](TTestForm&, TTrapContainer& p, TovControl&) { p.SetParent(nullptr); };
  const auto bounds = [](TTestForm&, TTrapContainer& p, TovControl&) { (void)p.Width(); };
  const TCase cases[] = {
      {"DoChildFocused", "L", focus},  {"DoChildFocused", "M", focus},
      {"ApplyTheme", "M", theme},      {"ApplyTheme", "M", relink},
      {"DoFormChanged", "M", relink},  {"DoParentChanged", "P", leave},
      {"DoAdjustBounds", "P", bounds},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Hook) + " frees " + c.Frees);
    // Before the form, which frees what is left as the case ends.
    TEventLog gone;
    Owned<TTestForm> form = MakeControl<TTestForm>("F");
    TTrapContainer* p = AddChild<TTrapContainer>(*form, "P");
    TTrapContainer* m = AddChild<TTrapContainer>(*p, "M");
    TovControl* leaf = AddChild(*m, "L");
    for (TovControl* control : {static_cast<TovControl*>(p), static_cast<TovControl*>(m), leaf})
      control->SetOnDestroy(gone.Handler());
    const auto trap = [&](const std::string& hook, TovControl* self, TovControl* handed) {
      if (hook != c.Hook) return;
      if (handed && handed->Name() == c.Frees)
        Free(handed);
      else if (self->Name() == c.Frees)
        Free(self);
    };
    p->Trap = trap;
    m->Trap = trap;
    ClearMessages();
    c.Act(*form, *p, *leaf);
    EXPECT_EQ(gone.Names.empty() ? "" : gone.Names.front(), c.Frees);
    // The climb of the focus ends with the child or the control it reached.
    if (std::string(c.Hook) == "DoChildFocused") {
      EXPECT_TRUE(form->FocusedChildren.empty());
    }
    // What is left of the form goes on as before.
    form->SetThemeName("Light");
    for (TovControl* control : {static_cast<TovControl*>(p), static_cast<TovControl*>(m), leaf}) {
      const std::string name = control == p ? "P" : control == m ? "M" : "L";
      if (std::find(gone.Names.begin(), gone.Names.end(), name) != gone.Names.end()) continue;
      EXPECT_EQ(control->BackgroundLink()->DefaultPrefixName(), "Light") << name;
    }
  }
}

// --- Observers and broadcasts after one that frees what they are about ------------

TEST_F(ControlsCallOuts, ObserversAfterOneThatFreesTheSenderHearNothingOfIt) {
  // Two observers of the list; the first frees the control the notification
  // is about, the second reads its name.
  struct TCase {
    TovNotificationType Type;
    bool FirstFrees;
    std::function<void(TTestContainer& list, TovControl& item)> Act;
    std::vector<std::string> SecondHeard;
  };
  const auto remove = [](TTestContainer& list, TovControl& item) { list.RemoveControl(&item); };
  const auto insert = [](TTestContainer& list, TovControl& item) {
    list.RemoveControl(&item);
    list.AddControl(&item);
  };
  const auto reindex = [](TTestContainer&, TovControl& item) { item.SetIndex(0); };
  const TCase cases[] = {
      {TovNotificationType::ChildRemoved, true, remove, {}},
      {TovNotificationType::ChildInserted, true, insert, {}},
      {TovNotificationType::ChildIndexChanged, true, reindex, {}},
      {TovNotificationType::ChildRemoved, false, remove, {"I"}},
      {TovNotificationType::ChildIndexChanged, false, reindex, {"I"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("type " + std::to_string(static_cast<int>(c.Type)) +
                 (c.FirstFrees ? ", first frees" : ""));
    TEventLog gone;
    TCallOut first, second;
    std::vector<std::string> secondHeard;
    Owned<TTestContainer> list = MakeControl<TTestContainer>("List");
    AddChild(*list, "Other");
    TovControl* item = AddChild(*list, "I");
    item->SetOnDestroy(gone.Handler());
    if (c.FirstFrees) first.Code = [](TObject* sender) { Free(static_cast<TovControl*>(sender)); };
    second.Code = [&](TObject* sender) {
      secondHeard.push_back(static_cast<TovControl*>(sender)->Name());
    };
    list->SubscribeOnNotification(&first, c.Type);
    list->SubscribeOnNotification(&second, c.Type);
    c.Act(*list, *item);
    EXPECT_EQ(secondHeard, c.SecondHeard);
    EXPECT_EQ(gone.Names.size(), c.FirstFrees ? 1u : 0u);
    EXPECT_EQ(NamesOf(*list).front(),
              c.FirstFrees || c.Type != TovNotificationType::ChildIndexChanged ? "Other" : "I");
    if (!c.FirstFrees && !item->Parent()) Free(item);
  }
}

TEST_F(ControlsCallOuts, ListenersAfterOneThatFreesTheFormHearNothingOfItsTheme) {
  for (const bool firstFrees : {true, false}) {
    SCOPED_TRACE(firstFrees ? "the first frees the form" : "nobody frees it");
    TTestForm* form = MakeControl<TTestForm>("F").release();
    AddChild(*form, "C");
    TEventLog gone;
    form->SetOnDestroy(gone.Handler());
    std::vector<std::string> heard;
    TMessageManager& manager = TMessageManager::DefaultManager();
    TMessageSubscription first = manager.Subscribe<TovThemeChangedMessage>(
        [&](TObject*, const TovThemeChangedMessage& message) {
          if (firstFrees && message.Value == form) Free(form);
        });
    TMessageSubscription second = manager.Subscribe<TovThemeChangedMessage>(
        [&](TObject*, const TovThemeChangedMessage& message) {
          heard.push_back(dynamic_cast<TovControl&>(*message.Value).Name());
        });
    form->SetThemeName("Dark");
    EXPECT_EQ(heard, firstFrees ? std::vector<std::string>{} : std::vector<std::string>{"F"});
    EXPECT_EQ(gone.Names.size(), firstFrees ? 1u : 0u);
    if (!firstFrees) Free(form);
  }
}

// --- The newest request wins --------------------------------------------------------

TEST_F(ControlsCallOuts, AThemeSetAnewByAListenerIsTheOneEveryControlEndsOn) {
  // A listener maps "Dark" to "Light" on the same form: controls before it
  // and after it in the broadcast, a nested form after it and the nested
  // form's own control all end on what the form says.
  for (const char* mapped : {"Light", ""}) {
    SCOPED_TRACE(*mapped ? "mapped" : "not mapped");
    Owned<TTestForm> form = MakeControl<TTestForm>("F");
    TovControl* before = AddChild(*form, "Before");
    TMessageSubscription mapping =
        TMessageManager::DefaultManager().Subscribe<TovThemeChangedMessage>(
            [&](TObject*, const TovThemeChangedMessage& message) {
              if (*mapped && message.Value == form.get() && message.ThemeName == "Dark")
                form->SetThemeName(mapped);
            });
    TovControl* after = AddChild(*form, "After");
    TTestForm* nested = AddChild<TTestForm>(*form, "Nested");
    TovControl* inner = AddChild(*nested, "Inner");
    form->SetThemeName("Dark");
    const std::string expected = *mapped ? mapped : "Dark";
    EXPECT_EQ(form->GetThemeName(), expected);
    EXPECT_EQ(nested->GetThemeName(), expected);
    for (TovControl* control : {before, after, static_cast<TovControl*>(nested), inner}) {
      SCOPED_TRACE(control->Name());
      EXPECT_EQ(control->BackgroundLink()->DefaultPrefixName(), expected);
      const auto sent =
          PresentationOf(control).ValuesOf<std::string>(Msg(TovControlMessage::Theme));
      ASSERT_FALSE(sent.empty());
      EXPECT_EQ(sent.back(), expected);
    }
  }
}

TEST_F(ControlsCallOuts, AVisibilityReversedByAHandlerIsTheOneThePresentationHearsLast) {
  // A row of A, B, C; the one asked is B. Its own resize handler, or a
  // sibling's that the new layout resizes, reverses the request once.
  struct TCase {
    const char* Name;
    bool Request;
    const char* Reverser;  ///< whose resize handler reverses it; "" for nobody
  };
  const TCase cases[] = {
      {"shown, hidden by its own handler", true, "B"},
      {"hidden, shown by a sibling's handler", false, "C"},
      {"shown, nobody reverses", true, ""},
      {"hidden, nobody reverses", false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCallOut reverser;
    bool reversed = false;
    Owned<TovLayout> row = MakeRow("ABC");
    TovControl* b = row->Controls()[1];
    TovControl* last = row->Controls()[2];
    // Both grow, so that showing or hiding B resizes B and C.
    b->Alignment()->SetFlexGrow(1);
    last->Alignment()->SetFlexGrow(1);
    b->SetVisible(!c.Request);
    reverser.Code = [&](TObject*) {
      if (std::exchange(reversed, true)) return;
      b->SetVisible(!c.Request);
    };
    for (TovControl* control : row->Controls())
      if (control->Name() == c.Reverser) control->SetOnResized(reverser.ResizeEvent());
    ClearMessages();
    b->SetVisible(c.Request);
    EXPECT_EQ(reversed, *c.Reverser != 0);
    const bool visible = reversed ? !c.Request : c.Request;
    EXPECT_EQ(b->Visible(), visible);
    EXPECT_EQ(LastOf(b, {TovControlMessage::Shown, TovControlMessage::Hidden}),
              Msg(visible ? TovControlMessage::Shown : TovControlMessage::Hidden));
  }
}

TEST_F(ControlsCallOuts, AMoveMadeByAHandlerDuringANewIndexIsThePlaceThePresentationHearsLast) {
  // A, B, C in a row; B's move handler, which the new layout calls, moves B
  // once more. The presentation hears the index as given (a place to insert
  // at); a later move's message is not overwritten by the earlier one.
  struct TCase {
    const char* Name;
    std::function<void(TovControl& b, TovControl& other)> React;
    int32_t Index;                  ///< B's index at the end
    TovControlMessage LastMessage;  ///< the last of Index and Parent
    int32_t LastIndex;              ///< the last Index message's value; -1 for none
  };
  const TCase cases[] = {
      {"nothing more", [](TovControl&, TovControl&) {}, 0, TovControlMessage::Index, 0},
      {"to the front", [](TovControl& b, TovControl&) { b.BringToFront(); }, 2,
       TovControlMessage::Index, 3},
      {"to the middle", [](TovControl& b, TovControl&) { b.SetIndex(2); }, 1,
       TovControlMessage::Index, 2},
      {"to another parent", [](TovControl& b, TovControl& other) { b.SetParent(&other); }, 0,
       TovControlMessage::Parent, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCallOut mover;
    bool moved = false;
    Owned<TovLayout> row = MakeRow("ABC");
    Owned<TTestContainer> other = MakeControl<TTestContainer>("Other");
    TovControl* b = row->Controls()[1];
    mover.Code = [&](TObject*) {
      if (!std::exchange(moved, true)) c.React(*b, *other);
    };
    b->SetOnPositionChanged(mover.MoveEvent());
    ClearMessages();
    b->SetIndex(0);
    EXPECT_TRUE(moved);
    EXPECT_EQ(b->Index(), c.Index);
    EXPECT_EQ(LastOf(b, {TovControlMessage::Index, TovControlMessage::Parent}), Msg(c.LastMessage));
    const auto indexes = PresentationOf(b).ValuesOf<int32_t>(Msg(TovControlMessage::Index));
    EXPECT_EQ(indexes.empty() ? -1 : indexes.back(), c.LastIndex);
  }
}

TEST_F(ControlsCallOuts, APlaceAskedForWhileANewIndexTakesTheChildOutIsTheOneItEndsIn) {
  // A, B, C in a box whose removal hook, as B leaves its place for the new
  // one, asks for B elsewhere: out of the tree, or under another parent.
  struct TCase {
    const char* Name;
    bool ToOther;
  };
  for (const TCase& c : {TCase{"out of the tree", false}, TCase{"to another parent", true}}) {
    SCOPED_TRACE(c.Name);
    // The observer outlives the box that it observes.
    TCallOut heard;
    std::vector<std::string> removed;
    heard.Code = [&](TObject* sender) {
      removed.push_back(dynamic_cast<TovControl&>(*sender).Name());
    };
    Owned<TTrapContainer> box = MakeControl<TTrapContainer>("Box");
    Owned<TTestContainer> other = MakeControl<TTestContainer>("Other");
    for (const char* name : {"A", "B", "C"}) AddChild(*box, name);
    TovControl* b = box->Controls()[1];
    box->SubscribeOnNotification(&heard, TovNotificationTypes{TovNotificationType::ChildRemoved});
    box->Trap = [&](const std::string& hook, TovControl*, TovControl* handed) {
      if (hook != "DoRemoveControl" || handed != b) return;
      b->SetParent(c.ToOther ? other.get() : nullptr);
    };
    ClearMessages();
    b->SetIndex(0);
    box->Trap = nullptr;
    TovControl* const expected = c.ToOther ? other.get() : nullptr;
    EXPECT_EQ(b->Parent(), expected);
    EXPECT_EQ(NamesOf(*box), (std::vector<std::string>{"A", "C"}));
    const auto parents = PresentationOf(b).ValuesOf<TovControl*>(Msg(TovControlMessage::Parent));
    ASSERT_FALSE(parents.empty());
    EXPECT_EQ(parents.back(), expected);
    EXPECT_TRUE(PresentationOf(b).ValuesOf<int32_t>(Msg(TovControlMessage::Index)).empty());
    EXPECT_EQ(removed, std::vector<std::string>{"B"});
    // Out of the tree it is nobody's child, and goes by hand.
    if (!b->Parent()) Free(b);
  }
}

/// A control whose construction runs a test's code after the base's.
class TMadeUnder : public TTestControl {
 public:
  using TTestControl::TTestControl;
  static inline std::function<void(TovControl& self)> Code;
  void Construct() override {
    TTestControl::Construct();
    if (const auto code = Code) code(*this);
  }
};

TEST_F(ControlsCallOuts, AControlHungUnderAParentWhileItWasMadeLeavesItWhenTheMakingFails) {
  // The construction's user code puts the control in a box, then raises or
  // frees it: the box is left as it was, naming nothing freed.
  struct TCase {
    const char* Name;
    std::function<void(TovControl& self)> Then;
  };
  const TCase cases[] = {
      {"raises", [](TovControl&) { throw EovException("no"); }},
      {"frees it", [](TovControl& self) { Free(&self); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TTestContainer> box = MakeControl<TTestContainer>("Box");
    AddChild(*box, "A");
    TMadeUnder::Code = [&](TovControl& self) {
      self.SetParent(box.get());
      c.Then(self);
    };
    try {
      EXPECT_EQ(Make<TMadeUnder>(nullptr).get(), nullptr);
    } catch (const EovException&) {
    }
    TMadeUnder::Code = nullptr;
    EXPECT_EQ(NamesOf(*box), std::vector<std::string>{"A"});
    box->Realign();
  }
}

// --- Focus ----------------------------------------------------------------------------

/// Runs `body` on a thread with a stack of `bytes`, the main thread waiting.
void OnSmallStack(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  const auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

/// Its focus hook does its own work after the base, as a subclass would.
class TCounting : public TTestControl {
 public:
  using TTestControl::TTestControl;
  static inline int Reached = 0;

 protected:
  void DoChildFocused(TovControl* child) override {
    TovControl::DoChildFocused(child);
    ++Reached;
  }
};

TEST_F(ControlsCallOuts, FocusClimbsADeepChainInBoundedStack) {
  // Each control is the child of the one before; the focus of the deepest
  // climbed one nested call per level and overflowed a small stack.
  constexpr int kDepth = 5000;
  TCounting::Reached = 0;
  Owned<TTestControl> root = MakeControl("R");
  root->SetVisible(false);
  TovControl* last = root.get();
  for (int i = 0; i < kDepth; ++i) {
    TovControl* control = Make<TCounting>(nullptr).release();
    control->SetParent(last);
    last = control;
  }
  OnSmallStack(64 * 1024, [&] {
    TovMessage<bool> focused{Msg(TovControlMessage::FocusChanged), true};
    last->Dispatch(TovMessageRef::Of(focused));
  });
  EXPECT_EQ(root->FocusedChildren, std::vector<TovControl*>{last});
  EXPECT_EQ(TCounting::Reached, kDepth - 1);
}

TEST_F(ControlsCallOuts, FocusClimbsAsFarAsTheHooksHandItOn) {
  // R > M > L > X; M's hook either hands the focus on (calls the base) or
  // keeps it, and may first move itself elsewhere.
  struct TCase {
    const char* Name;
    bool HandOn;
    bool MoveToOther;
    std::vector<std::string> Reached;  ///< the controls whose hook saw X
  };
  const TCase cases[] = {
      {"hands it on", true, false, {"L", "M", "R"}},
      {"keeps it", false, false, {"L", "M"}},
      {"moves, then hands it on", true, true, {"L", "M", "O"}},
  };
  class TKeeping : public TTestControl {
   public:
    using TTestControl::TTestControl;
    bool HandOn = true;
    std::function<void()> Before;

   protected:
    void DoChildFocused(TovControl* child) override {
      FocusedChildren.push_back(child);
      if (const auto before = Before) before();
      if (HandOn) TovControl::DoChildFocused(child);
    }
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TTestControl> root = MakeControl("R");
    Owned<TTestControl> other = MakeControl("O");
    TKeeping* m = MakeControl<TKeeping>("M").release();
    m->SetParent(root.get());
    TTestControl* l = AddChild(*m, "L");
    TovControl* x = AddChild(*l, "X");
    m->HandOn = c.HandOn;
    if (c.MoveToOther) m->Before = [&] { m->SetParent(other.get()); };
    TovMessage<bool> focused{Msg(TovControlMessage::FocusChanged), true};
    x->Dispatch(TovMessageRef::Of(focused));
    std::vector<std::string> reached;
    for (TTestControl* control : {l, static_cast<TTestControl*>(m), root.get(), other.get()})
      if (control->FocusedChildren == std::vector<TovControl*>{x})
        reached.push_back(control->Name());
    EXPECT_EQ(reached, c.Reached);
    Free(m);
  }
}

}  // namespace
}  // namespace ovr::test
