// Controls and layouts under user code that makes a newer request, or frees
// what the caller still holds, while a move, an insertion at an index, a
// focus climb or a layout pass is on its way.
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

class Review4Controls : public LayoutsTest {
 protected:
  /// Runs `code` once, from the first message numbered `id` that `control`'s
  /// presentation gets after the call.
  void OnceOn(const TovControl* control, TId id, std::function<void()> code) {
    auto done = std::make_shared<bool>(false);
    PresentationOf(control).OnMessage = [id, code = std::move(code), done](
                                            TTestPresentation&,
                                            const TTestPresentation::TRecord& record) {
      if (record.MsgID == Msg(id) && !std::exchange(*done, true)) code();
    };
  }
};

std::vector<std::string> NamesOf(const TovControl& parent) {
  std::vector<std::string> names;
  for (const TovControl* child : parent.Controls()) names.push_back(child->Name());
  return names;
}

// Shape: the moved control's presentation, told its new parent, puts it back
// into the list it left. What happens: the list's observers hear "removed"
// last although the control is in it: the move's own ChildRemoved follows
// the newer move's ChildInserted (TovControl::TellPlaced).
TEST_F(Review4Controls, DISABLED_AMoveUndoneByThePresentationLeavesTheOldListsLastWordInserted) {
  struct TCase {
    const char* Name;
    bool ToOther;  ///< moved to another list; else taken out of the tree
  };
  const TCase cases[] = {{"moved to another list", true}, {"taken out of the tree", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TTestContainer> list = MakeControl<TTestContainer>("List");
    Owned<TTestContainer> other = MakeControl<TTestContainer>("Other");
    TovControl* item = AddChild(*list, "I");
    TRecordingObserver heard;
    list->SubscribeOnNotification(&heard, TovNotificationTypes{TovNotificationType::ChildInserted,
                                                               TovNotificationType::ChildRemoved});
    OnceOn(item, TId::Parent, [&] { item->SetParent(list.get()); });
    item->SetParent(c.ToOther ? other.get() : nullptr);
    PresentationOf(item).OnMessage = nullptr;
    ASSERT_EQ(item->Parent(), list.get());
    ASSERT_FALSE(heard.Heard.empty());
    EXPECT_EQ(heard.Heard.back(), "I ChildInserted");
    list->UnsubscribeOnNotification(&heard,
                                    TovNotificationTypes{TovNotificationType::ChildInserted,
                                                         TovNotificationType::ChildRemoved});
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

// Shape: `box->InsertControl(c, 0)` where the box's insertion hook (or an
// observer of its ChildInserted) hands the newcomer on to another container,
// which appends it. What happens: the index meant for the box is applied in
// the other container, moving C before X there (TovControl::InsertControl
// re-indexes the child without asking whether it is still in this parent).
TEST_F(Review4Controls, DISABLED_AnInsertionAtAnIndexHandedOnElsewhereKeepsTheNewPlace) {
  struct TCase {
    const char* Name;
    bool ByObserver;  ///< an observer of the box hands it on; else the box's hook
  };
  const TCase cases[] = {{"by the insertion hook", false}, {"by an observer", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TTestContainer> overflow = MakeControl<TTestContainer>("O");
    AddChild(*overflow, "X");
    Owned<THandingOnContainer> box = MakeControl<THandingOnContainer>("Box");
    AddChild(*box, "A");
    struct THandOn : IOVRNotificationObserver<TovNotificationType> {
      void OnNotification(TObject* sender, TovNotificationType) override {
        static_cast<TovControl*>(sender)->SetParent(To);
      }
      TovControl* To = nullptr;
    } handOn;
    if (c.ByObserver) {
      handOn.To = overflow.get();
      box->SubscribeOnNotification(&handOn, TovNotificationType::ChildInserted);
    } else {
      box->Overflow = overflow.get();
    }
    TovControl* newcomer = MakeControl("C").release();
    box->InsertControl(newcomer, 0);
    EXPECT_EQ(newcomer->Parent(), overflow.get());
    EXPECT_EQ(NamesOf(*overflow), (std::vector<std::string>{"X", "C"}));
    EXPECT_EQ(NamesOf(*box), (std::vector<std::string>{"A"}));
    if (c.ByObserver) box->UnsubscribeOnNotification(&handOn, TovNotificationType::ChildInserted);
    box->Overflow = nullptr;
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

// Shape: G > P > C; P's DoChildFocused moves the focused C into a popup of
// its own (another root), then calls the base. What happens: the climb goes
// on up P's old chain and tells G that C, no longer below it, got the focus
// (TovControl::ClimbFocus re-reads the ancestor but not the child's place).
TEST_F(Review4Controls, DISABLED_AFocusClimbEndsWhereAHookTookTheChildOutOfTheChain) {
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

// Shape: tracing of layout passes on; a row's bounds query, asked as a
// child's change lays the row out, frees that child. What happens: the
// trace reads the freed child's text (TovFlexManager::RecalculateLayout
// takes the initiator's text after the root's bounds query ran user code).
TEST_F(Review4Controls, DISABLED_ATracedPassWhoseRootQueryFreesTheInitiatorEndsQuietly) {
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

// Shape: R > P > B; B's presentation, asked for B's bounds by the hit test,
// takes P out of R. What happens: R's hit test answers B, which is no
// longer below R (TovControl::ControlAtPoint descends into a child of a
// level that left the searched tree and returns it).
TEST_F(Review4Controls, DISABLED_AHitTestAnswersNoControlThatLeftTheSearchedTree) {
  Owned<TTestContainer> root = MakeControl<TTestContainer>("R");
  auto* panel = AddChild<TTestContainer>(*root, "P");
  TovControl* button = AddChild(*panel, "B");
  OnceOn(button, TId::AdjustBounds, [&] { panel->SetParent(nullptr); });
  TovControl* found = root->ControlAtPoint({10, 10});
  PresentationOf(button).OnMessage = nullptr;
  ASSERT_EQ(panel->Parent(), nullptr);
  EXPECT_TRUE(found == root.get() || root->IsChild(found)) << (found ? found->Name() : "none");
  Free(panel);
}

// Shape: the control's presentation, asked for its bounds, moves it (the
// shape the layout passes already allow for). What happens: GetFormBounds
// pairs the place it read before the query with the size after it, a place
// the control has left (TovControl::GetFormBounds takes the form position
// before calling out).
TEST_F(Review4Controls, DISABLED_FormBoundsMovedByTheBoundsQueryAreWhereTheControlIs) {
  Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
  TovControl* child = AddChild(*parent, "C");
  OnceOn(child, TId::AdjustBounds, [&] { child->Position()->SetPointF(30, 40); });
  const TRectF bounds = child->GetFormBounds();
  PresentationOf(child).OnMessage = nullptr;
  EXPECT_EQ(bounds.Left, child->GetFormPosition().X);
  EXPECT_EQ(bounds.Top, child->GetFormPosition().Y);
}

// Shape: a pass over R's tree asks R, its root, for its bounds; R's
// presentation code hangs R into the row N, whose own pass places R after X.
// What happens: the older pass goes on laying R out as a root, moves it
// back to (0, 0) over X and tells the presentation so
// (TovFlexManager::RecalculateLayout does not ask whether the root is
// still a root, or its bounds request still the newest, after the query).
TEST_F(Review4Controls, DISABLED_ARootHungIntoARowByItsBoundsQueryKeepsTheRowsPlace) {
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

// Shape: A..E in a box; B->SetIndex(0), and the box's insertion hook moves C
// to 1, so that the move ends by telling a sibling its place anew; that
// sibling's presentation frees the siblings after it. What happens: the
// walk that tells the places reads the freed siblings (TovControl::TellOrder
// walks a copy of the list and asks only whether the box lives).
TEST_F(Review4Controls, DISABLED_APlaceToldAnewWhoseCodeFreesLaterSiblingsEndsQuietly) {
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

// Shape: `list->DeleteControls()` on A, B, C; an observer of the list's
// ChildRemoved puts a placeholder N in front once. What happens: B is left
// in the list, alive, and N is freed instead (TovControl::DeleteControls
// walks by an index clamped to the list, which the insertion shifted).
TEST_F(Review4Controls, DISABLED_DeletingTheChildrenFreesEveryOneAnObserverShiftedAlong) {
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
  for (const std::string& name : NamesOf(*list)) EXPECT_EQ(name, "N");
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

TEST_F(Review4Controls, WritingAChildThatFreesASiblingSkipsTheSibling) {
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
