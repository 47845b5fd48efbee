// Controls and layouts whose call-outs make a newer request, or change or
// free the tree the caller walks, while a move, an insertion at an index, a
// focus climb, a hit test or a layout pass is on its way: the newer request
// keeps, and the caller ends quietly where its path is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/component_streaming.h"
#include "tests/ui/controls_fixture.h"
#include "ui/diagnostics.h"

namespace ovr::test {
namespace {

using TId = TovControlMessage;

class ControlsTreeCallOuts : public LayoutsTest {
 protected:
  /// Runs `code` once, from the message numbered `id` that `control`'s
  /// presentation gets after the call, the first one past `skip` of them.
  void OnceOn(const TovControl* control, TId id, std::function<void()> code, int skip = 0) {
    auto left = std::make_shared<int>(skip);
    PresentationOf(control).OnMessage = [id, code = std::move(code), left](
                                            TTestPresentation&,
                                            const TTestPresentation::TRecord& record) {
      if (record.MsgID == Msg(id) && (*left)-- == 0) code();
    };
  }
};

// The moved control's presentation, told its new parent, moves it again:
// back into the list it left, or on to a third. The newer move told the
// lists itself; the older one's "removed" must not follow the newer
// "inserted" of a control that is back.
TEST_F(ControlsTreeCallOuts, AMoveUndoneByThePresentationLeavesTheListsTheNewerMovesWord) {
  struct TCase {
    const char* Name;
    bool ToOther;  ///< moved to another list; else taken out of the tree
    bool Back;     ///< the presentation puts it back; else on to a third list
    const char* ListLast;
  };
  const TCase cases[] = {
      {"moved to another list, put back", true, true, "I ChildInserted"},
      {"taken out of the tree, put back", false, true, "I ChildInserted"},
      {"moved to another list, moved on", true, false, "I ChildRemoved"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TTestContainer> list = MakeControl<TTestContainer>("List");
    Owned<TTestContainer> other = MakeControl<TTestContainer>("Other");
    Owned<TTestContainer> third = MakeControl<TTestContainer>("Third");
    TovControl* item = AddChild(*list, "I");
    const TovNotificationTypes types{TovNotificationType::ChildInserted,
                                     TovNotificationType::ChildRemoved};
    TRecordingObserver heard, thirdHeard;
    list->SubscribeOnNotification(&heard, types);
    third->SubscribeOnNotification(&thirdHeard, types);
    TovControl* const endsIn = c.Back ? list.get() : third.get();
    OnceOn(item, TId::Parent, [&] { item->SetParent(endsIn); });
    item->SetParent(c.ToOther ? other.get() : nullptr);
    PresentationOf(item).OnMessage = nullptr;
    ASSERT_EQ(item->Parent(), endsIn);
    ASSERT_FALSE(heard.Heard.empty());
    EXPECT_EQ(heard.Heard.back(), c.ListLast);
    if (!c.Back) {
      EXPECT_EQ(thirdHeard.Heard, (std::vector<std::string>{"I ChildInserted"}));
    }
    EXPECT_TRUE(other->Controls().empty());
    list->UnsubscribeOnNotification(&heard, types);
    third->UnsubscribeOnNotification(&thirdHeard, types);
  }
}

/// A container that hands every newcomer on to the overflow container.
class THandingOnContainer : public TTestContainer {
 public:
  using TTestContainer::TTestContainer;
  TovControl* Overflow = nullptr;

 protected:
  void DoInsertControl(TovControl* child, int32_t index) override {
    TTestContainer::DoInsertControl(child, index);
    if (Overflow) child->SetParent(Overflow);
  }
};

// `box->InsertControl(c, 0)` where the box's insertion hook, or an observer
// of its ChildInserted, hands the newcomer on to another container, or
// places it itself: the index was meant for the box, and a newer request
// made on the way keeps.
TEST_F(ControlsTreeCallOuts, AnInsertionAtAnIndexHandedOnOrPlacedOnTheWayKeepsTheNewerPlace) {
  enum class TBy { Hook, Observer, ObserverPlacing };
  struct TCase {
    const char* Name;
    TBy By;
    std::vector<std::string> Box, Overflow;
  };
  const TCase cases[] = {
      {"handed on by the insertion hook", TBy::Hook, {"A"}, {"X", "C"}},
      {"handed on by an observer", TBy::Observer, {"A"}, {"X", "C"}},
      {"brought to the front by an observer", TBy::ObserverPlacing, {"A", "C"}, {"X"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TTestContainer> overflow = MakeControl<TTestContainer>("O");
    AddChild(*overflow, "X");
    Owned<THandingOnContainer> box = MakeControl<THandingOnContainer>("Box");
    AddChild(*box, "A");
    struct TObserver : IOVRNotificationObserver<TovNotificationType> {
      void OnNotification(TObject* sender, TovNotificationType) override {
        auto* const control = static_cast<TovControl*>(sender);
        if (To)
          control->SetParent(To);
        else
          control->BringToFront();
      }
      TovControl* To = nullptr;
    } observer;
    if (c.By == TBy::Hook) {
      box->Overflow = overflow.get();
    } else {
      if (c.By == TBy::Observer) observer.To = overflow.get();
      box->SubscribeOnNotification(&observer, TovNotificationType::ChildInserted);
    }
    TovControl* newcomer = MakeControl("C").release();
    box->InsertControl(newcomer, 0);
    EXPECT_EQ(NamesOf(*overflow), c.Overflow);
    EXPECT_EQ(NamesOf(*box), c.Box);
    if (c.By != TBy::Hook)
      box->UnsubscribeOnNotification(&observer, TovNotificationType::ChildInserted);
    box->Overflow = nullptr;
    if (!newcomer->Parent()) Free(newcomer);
  }
}

/// Moves the focused child into `Popup` the first time it hears of it.
class TPopOutContainer : public TTestContainer {
 public:
  using TTestContainer::TTestContainer;
  TovControl* Popup = nullptr;

 protected:
  void DoChildFocused(TovControl* child) override {
    if (TovControl* popup = std::exchange(Popup, nullptr)) child->SetParent(popup);
    TTestContainer::DoChildFocused(child);
  }
};

// G > P > C; P's DoChildFocused moves the focused C into a popup of its own
// (another root), then calls the base: G no longer holds the focus, and the
// climb ends where C left the chain.
TEST_F(ControlsTreeCallOuts, AFocusClimbEndsWhereAHookTookTheChildOutOfTheChain) {
  Owned<TTestContainer> grand = MakeControl<TTestContainer>("G");
  auto* panel = AddChild<TPopOutContainer>(*grand, "P");
  Owned<TTestContainer> popup = MakeControl<TTestContainer>("Popup");
  TovControl* child = AddChild(*panel, "C");
  panel->Popup = popup.get();
  TovMessage<bool> focused{Msg(TId::FocusChanged), true};
  child->Dispatch(TovMessageRef::Of(focused));
  ASSERT_EQ(child->Parent(), popup.get());
  EXPECT_FALSE(grand->IsChild(child));
  EXPECT_TRUE(grand->FocusedChildren.empty());
}

// Tracing of layout passes on; a row's bounds query, asked as a child's
// change lays the row out, frees that child, the pass's initiator: the
// trace names it by the text taken before.
TEST_F(ControlsTreeCallOuts, ATracedPassWhoseRootQueryFreesTheInitiatorEndsQuietly) {
  struct TTraceScope {
    TTraceScope() { DiagnosticFlags = kDiagnosticTraceLayout; }
    ~TTraceScope() { DiagnosticFlags = Flags; }
    uint8_t Flags = DiagnosticFlags;
  } trace;
  Owned<TTestContainer> row = MakeControl<TTestContainer>("Row");
  row->Size()->SetSizeF(300, 100);
  TovControl* a = AddChild(*row, "A");
  AddChild(*row, "B");
  for (TovControl* child : row->Controls()) child->SetPositionMode(TovPositionMode::Relative);
  OnceOn(row.get(), TId::AdjustBounds, [&] { Free(a); });
  a->Size()->SetWidth(70);
  PresentationOf(row.get()).OnMessage = nullptr;
  EXPECT_EQ(NamesOf(*row), (std::vector<std::string>{"B"}));
}

// R > P > B; a presentation asked for its bounds by the hit test takes P
// out of R: B's as R's search stands in P, or P's own as the search asks P
// itself once no child was hit. What left the searched tree is no answer;
// the search goes on where the tree still holds.
TEST_F(ControlsTreeCallOuts, AHitTestAnswersNoControlThatLeftTheSearchedTree) {
  struct TCase {
    const char* Name;
    bool ByPanel;  ///< P's own query (its second: the first is R's of its child)
  };
  const TCase cases[] = {{"by the button's query", false}, {"by the panel's own query", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TTestContainer> root = MakeControl<TTestContainer>("R");
    auto* panel = AddChild<TTestContainer>(*root, "P");
    TovControl* button = AddChild(*panel, "B");
    // Out of the point's way, the button asks nothing when the panel asks.
    if (c.ByPanel) button->Position()->SetPointF(40, 40);
    TovControl* const asked = c.ByPanel ? static_cast<TovControl*>(panel) : button;
    OnceOn(
        asked, TId::AdjustBounds, [&] { panel->SetParent(nullptr); }, c.ByPanel ? 1 : 0);
    TovControl* found = root->ControlAtPoint({10, 10});
    PresentationOf(asked).OnMessage = nullptr;
    ASSERT_EQ(panel->Parent(), nullptr);
    EXPECT_EQ(found, root.get()) << (found ? found->Name() : "none");
    Free(panel);
  }
}

// The control's presentation, asked for its bounds, moves the control (the
// shape the layout passes already allow for), or frees it: the form bounds
// are where the control is after the answer, or where it was when it went.
TEST_F(ControlsTreeCallOuts, FormBoundsAskedOfAControlItsBoundsQueryMovesOrFreesAreItsLastPlace) {
  struct TCase {
    const char* Name;
    bool Frees;
    float Left, Top;
  };
  const TCase cases[] = {{"moved", false, 40, 50}, {"freed", true, 10, 10}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
    parent->Position()->SetPointF(10, 10);
    TovControl* child = AddChild(*parent, "C");
    OnceOn(child, TId::AdjustBounds, [&] {
      if (c.Frees)
        Free(child);
      else
        child->Position()->SetPointF(30, 40);
    });
    const TRectF bounds = child->GetFormBounds();
    if (!c.Frees) PresentationOf(child).OnMessage = nullptr;
    EXPECT_EQ(bounds.Left, c.Left);
    EXPECT_EQ(bounds.Top, c.Top);
  }
}

// A pass over R's tree asks R, its root, for its bounds; R's presentation
// code hangs R into the row, whose own pass places R after X. The older
// pass, whose root is a root no more, must not lay R out as one after it.
TEST_F(ControlsTreeCallOuts, ARootHungIntoARowByItsBoundsQueryKeepsTheRowsPlace) {
  Owned<TovLayout> row = MakeRow("X");
  Owned<TTestContainer> root = MakeControl<TTestContainer>("R");
  root->SetPositionMode(TovPositionMode::Relative);
  TovControl* item = AddChild(*root, "A");
  item->SetPositionMode(TovPositionMode::Relative);
  OnceOn(root.get(), TId::AdjustBounds, [&] { root->SetParent(row.get()); });
  item->Size()->SetWidth(20);
  PresentationOf(root.get()).OnMessage = nullptr;
  ASSERT_EQ(root->Parent(), row.get());
  EXPECT_EQ(root->Position()->X(), 50);
  const auto sent = PresentationOf(root.get()).ValuesOf<TRectF>(Msg(TId::Bounds));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().Left, 50);
  root->SetParent(nullptr);
}

/// Runs `Trap` once, after the base has taken a child in.
class TInsertTrap : public TTestContainer {
 public:
  using TTestContainer::TTestContainer;
  std::function<void()> Trap;

 protected:
  void DoInsertControl(TovControl* child, int32_t index) override {
    TTestContainer::DoInsertControl(child, index);
    if (const auto trap = std::exchange(Trap, nullptr)) trap();
  }
};

// A..E in a box; B->SetIndex(0), and the box's insertion hook moves C to 1,
// so that the move ends by telling a sibling its place anew; that sibling's
// presentation frees the siblings after it. The walk that tells the places
// goes on over the siblings still there.
TEST_F(ControlsTreeCallOuts, APlaceToldAnewWhoseCodeFreesLaterSiblingsEndsQuietly) {
  Owned<TInsertTrap> box = MakeControl<TInsertTrap>("Box");
  std::vector<TovControl*> kids;
  for (const char* name : {"A", "B", "C", "D", "E"}) kids.push_back(AddChild(*box, name));
  box->Trap = [&] { kids[2]->SetIndex(1); };
  // The mover hears its own index first; the next index message is the
  // walk's.
  auto moverTold = std::make_shared<bool>(false);
  auto freed = std::make_shared<bool>(false);
  for (TovControl* kid : kids)
    PresentationOf(kid).OnMessage = [&box, kid, mover = kids[1], moverTold, freed](
                                        TTestPresentation&,
                                        const TTestPresentation::TRecord& record) {
      if (record.MsgID != Msg(TId::Index)) return;
      if (kid == mover) *moverTold = true;
      if (kid == mover || !*moverTold || std::exchange(*freed, true)) return;
      const std::vector<TovControl*> children = box->Controls();
      const auto at = std::find(children.begin(), children.end(), kid);
      for (auto later = at + 1; later < children.end(); ++later) Free(*later);
    };
  kids[1]->SetIndex(0);
  ASSERT_TRUE(*freed);
  for (TovControl* kid : box->Controls()) PresentationOf(kid).OnMessage = nullptr;
  EXPECT_LT(box->ControlsCount(), 5);
}

// `list->DeleteControls()` on A, B, C; an observer of the list's
// ChildRemoved puts a placeholder N in front once, which shifts every child
// along: the walk frees the children it began with, and the newcomer stays.
TEST_F(ControlsTreeCallOuts, DeletingTheChildrenFreesEveryOneAnObserverShiftedAlong) {
  Owned<TTestContainer> list = MakeControl<TTestContainer>("L");
  for (const char* name : {"A", "B", "C"}) AddChild(*list, name);
  struct TPlaceholder : IOVRNotificationObserver<TovNotificationType> {
    void OnNotification(TObject*, TovNotificationType) override {
      if (const auto add = std::exchange(Add, nullptr)) add();
    }
    std::function<void()> Add;
  } placeholder;
  placeholder.Add = [&] { list->InsertControl(MakeControl("N").release(), 0); };
  list->SubscribeOnNotification(&placeholder, TovNotificationType::ChildRemoved);
  list->DeleteControls();
  list->UnsubscribeOnNotification(&placeholder, TovNotificationType::ChildRemoved);
  EXPECT_EQ(NamesOf(*list), (std::vector<std::string>{"N"}));
}

// A caller's callback, handed a child, frees the sibling after it, or the
// parent with every child: the walk hands on only what is still there.
TEST_F(ControlsTreeCallOuts, AskingForTheChildrenHandsOnOnlyThoseTheCallbackLeft) {
  struct TCase {
    const char* Name;
    bool FreesParent;
    std::vector<std::string> Handed;
  };
  const TCase cases[] = {{"the sibling after it", false, {"A"}}, {"the parent", true, {"A"}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTestContainer* parent = MakeControl<TTestContainer>("P").release();
    TovControl* first = AddChild(*parent, "A");
    TovControl* second = AddChild(*parent, "B");
    std::vector<std::string> handed;
    parent->GetChildren(
        [&](TComponent* child) {
          handed.push_back(child->Name());
          if (child != first) return;
          if (c.FreesParent)
            Free(parent);
          else
            Free(second);
        },
        nullptr);
    EXPECT_EQ(handed, c.Handed);
    if (!c.FreesParent) Free(parent);
  }
}

/// Writes a value of its own, whose writing frees `Victim` once.
class TSiblingFreeingControl : public TTestControl {
 public:
  using TTestControl::TTestControl;
  TovControl* Victim = nullptr;

 protected:
  void DefineProperties(TFiler& filer) override {
    TTestControl::DefineProperties(filer);
    filer.DefineProperty(
        "Extra", [](TReader& reader) { (void)reader.ReadInteger(); },
        [this](TWriter& writer) {
          if (TovControl* victim = std::exchange(Victim, nullptr)) Free(victim);
          writer.WriteInteger(1);
        },
        true);
  }
};

TEST_F(ControlsTreeCallOuts, WritingAChildThatFreesASiblingSkipsTheSibling) {
  // A control's children are written through its own walk over them: a
  // filer callback of one child that frees a later sibling leaves that
  // sibling out of the text.
  Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
  auto* first = AddChild<TSiblingFreeingControl>(*parent, "A");
  first->Victim = AddChild(*parent, "B");
  TWriter writer;
  const std::string text = writer.WriteRootComponent(*parent);
  EXPECT_EQ(NamesOf(*parent), (std::vector<std::string>{"A"}));
  EXPECT_EQ(text.find("\"B\""), std::string::npos);
}

}  // namespace
}  // namespace ovr::test
