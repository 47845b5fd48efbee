// Controls: the tree of children with its messages and notifications, the
// form link and themes, and the walks that a cycle would make endless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "tests/ui/controls_fixture.h"

namespace ovr::test {
namespace {

using TNotifications = TovNotificationTypes;
// The three tree notifications every observer in this file subscribes to, so any entry it hears
// comes from an insertion, a removal or an index move.
constexpr TNotifications kTreeNotifications{TovNotificationType::ChildInserted,
                                            TovNotificationType::ChildRemoved,
                                            TovNotificationType::ChildIndexChanged};

// Keeps the order of the controls, so a sibling order can be compared with a list such as {"B",
// "A", "C"}.
std::vector<std::string> Names(const std::vector<TovControl*>& controls) {
  std::vector<std::string> names;
  for (const TovControl* control : controls) names.push_back(control->Name());
  return names;
}

// AddControl must link both sides at once: the parent lists the child and the child names the
// parent. The child also gets one Parent message carrying the new parent, and the observer hears
// one ChildInserted named after the child. IsChild is false for the control itself.
TEST_F(ControlsTest, AChildJoinsAndLeavesWithAMessageAndANotification) {
  Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
  TRecordingObserver observer;
  parent->SubscribeOnNotification(&observer, kTreeNotifications);
  Owned<TTestControl> child = MakeControl("A");
  // Drops the messages sent while the controls were built, so only those caused by AddControl are
  // checked.
  ClearMessages();

  parent->AddControl(child.get());
  EXPECT_EQ(child->Parent(), parent.get());
  EXPECT_EQ(parent->Controls(), std::vector<TovControl*>{child.get()});
  EXPECT_TRUE(parent->IsChild(child.get()));
  EXPECT_FALSE(child->IsChild(parent.get()));
  EXPECT_FALSE(parent->IsChild(parent.get()));
  EXPECT_EQ(observer.Heard, std::vector<std::string>{"A ChildInserted"});
  EXPECT_EQ(PresentationOf(child.get()).ValuesOf<TovControl*>(Msg(TovControlMessage::Parent)),
            std::vector<TovControl*>{parent.get()});

  // The same parent again changes nothing at all.
  ClearMessages();
  observer.Heard.clear();
  // Setting the parent the child already has must send no message on either side and no
  // notification.
  child->SetParent(parent.get());
  EXPECT_TRUE(MessagesOf(child.get()).empty());
  EXPECT_TRUE(MessagesOf(parent.get()).empty());
  EXPECT_TRUE(observer.Heard.empty());

  // Removal mirrors insertion: the Parent message now carries nullptr, and the observer hears
  // ChildRemoved.
  parent->RemoveControl(child.get());
  EXPECT_EQ(child->Parent(), nullptr);
  EXPECT_EQ(parent->ControlsCount(), 0);
  EXPECT_EQ(observer.Heard, std::vector<std::string>{"A ChildRemoved"});
  EXPECT_EQ(PresentationOf(child.get()).ValuesOf<TovControl*>(Msg(TovControlMessage::Parent)),
            std::vector<TovControl*>{nullptr});
}

TEST_F(ControlsTest, IndexIsAnInsertionPointAmongTheSiblings) {
  struct TCase {
    const char* Moved;
    int32_t Index;  ///< -1: bring to front; -2: send to back
    std::vector<std::string> Order;
    std::vector<int32_t> Message;  ///< the values of 1037
  };
  // The index is an insertion point in the order before the move, counting the moved control
  // itself. For example, A to 2 lands before C, which held index 2, giving B, A, C. B to 1 lands
  // before itself, so nothing changes and nothing is sent. BringToFront makes the control last and
  // reports even when it already is last, with the child count 3. SendToBack makes it first.
  const TCase cases[] = {
      {"A", 2, {"B", "A", "C"}, {2}},
      {"A", 3, {"B", "C", "A"}, {3}},
      {"C", 0, {"C", "A", "B"}, {0}},
      {"A", 99, {"B", "C", "A"}, {99}},  // clamped, but sent as given
      {"C", -1, {"A", "B", "C"}, {3}},   // already last: still told
      {"A", -2, {"A", "B", "C"}, {}},    // already first: nothing
      {"B", 1, {"A", "B", "C"}, {}},
  };
  for (const TCase& c : cases) {
    // Labels any failure with its case, for example "A to 2".
    SCOPED_TRACE(std::string(c.Moved) + " to " + std::to_string(c.Index));
    // A fresh parent for each case, so orders, messages and subscriptions from earlier cases
    // cannot leak in.
    Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
    for (const char* name : {"A", "B", "C"}) AddChild(*parent, name);
    TRecordingObserver observer;
    parent->SubscribeOnNotification(&observer, kTreeNotifications);
    ClearMessages();
    // The names are unique, so the loop finds exactly one child.
    TovControl* moved = nullptr;
    for (TovControl* child : parent->Controls())
      if (child->Name() == c.Moved) moved = child;
    if (c.Index == -1)
      moved->BringToFront();
    else if (c.Index == -2)
      moved->SendToBack();
    else
      moved->SetIndex(c.Index);
    EXPECT_EQ(Names(parent->Controls()), c.Order);
    EXPECT_EQ(PresentationOf(moved).ValuesOf<int32_t>(Msg(TovControlMessage::Index)), c.Message);
    // One ChildIndexChanged per Index message, and none when the order stays the same.
    EXPECT_EQ(observer.Heard.size(), c.Message.size());
    if (!c.Message.empty()) {
      EXPECT_EQ(observer.Heard[0], std::string(c.Moved) + " ChildIndexChanged");
    }
  }
  // Without a parent the index is 0 and cannot change.
  Owned<TTestControl> alone = MakeControl("X");
  ClearMessages();
  // A control with no parent keeps index 0 whatever it is asked, and sends nothing.
  alone->SetIndex(3);
  alone->BringToFront();
  EXPECT_EQ(alone->Index(), 0);
  EXPECT_TRUE(MessagesOf(alone.get()).empty());
}

// Every way of making a control its own ancestor must raise before any link, message or
// notification changes.
TEST_F(ControlsTest, ACycleIsRefusedBeforeAnythingChanges) {
  Owned<TTestContainer> root = MakeControl<TTestContainer>("A");
  TTestContainer* middle = AddChild<TTestContainer>(*root, "B");
  TTestContainer* leaf = AddChild<TTestContainer>(*middle, "C");
  TRecordingObserver observer;
  for (TovControl* control : std::vector<TovControl*>{root.get(), middle, leaf})
    control->SubscribeOnNotification(&observer, kTreeNotifications);
  ClearMessages();
  // The three forms are setting the control as its own parent, setting a descendant as its parent,
  // and adding an ancestor as a child.
  EXPECT_THROW(root->SetParent(root.get()), EovException);
  EXPECT_THROW(root->SetParent(leaf), EovException);
  EXPECT_THROW(middle->AddControl(root.get()), EovException);
  // This block checks the message text only when the call raises. If it does not raise, the check
  // that middle's parent is still root fails instead.
  try {
    middle->SetParent(middle);
  } catch (const EovException& error) {
    EXPECT_NE(error.Message().find("TTestContainer{Self="), std::string::npos);
  }
  // The tree is exactly as it was built, which shows the refusal came before any change.
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_EQ(middle->Parent(), root.get());
  EXPECT_EQ(leaf->Parent(), middle);
  for (TovControl* control : std::vector<TovControl*>{root.get(), middle, leaf})
    EXPECT_TRUE(MessagesOf(control).empty());
  EXPECT_TRUE(observer.Heard.empty());
  // The walks end.
  EXPECT_TRUE(root->IsChild(leaf));
  EXPECT_EQ(leaf->RootForm(), nullptr);
}

TEST_F(ControlsTest, TheFormLinkIsTheNearestFormAndRootFormTheOutermost) {
  Owned<TTestForm> outer = MakeControl<TTestForm>("F");
  TTestContainer* panel = AddChild<TTestContainer>(*outer, "P");
  TTestControl* button = AddChild(*panel, "B");
  TTestForm* nested = AddChild<TTestForm>(*panel, "G");
  TTestControl* inner = AddChild(*nested, "I");
  // A form with no form above it has neither link; it is not its own form.
  EXPECT_EQ(outer->Form(), nullptr);
  EXPECT_EQ(outer->RootForm(), nullptr);
  EXPECT_EQ(button->Form(), outer.get());
  // The nested form G is itself a control of outer, so its Form is outer, while its children link
  // to G.
  EXPECT_EQ(nested->Form(), outer.get());
  EXPECT_EQ(inner->Form(), nested);
  EXPECT_EQ(inner->RootForm(), outer.get());
  EXPECT_EQ(button->RootForm(), outer.get());
  // Out of the form, the whole branch loses its link; a nested form keeps
  // its own children's.
  ClearMessages();
  panel->SetParent(nullptr);
  EXPECT_EQ(button->Form(), nullptr);
  EXPECT_EQ(nested->Form(), nullptr);
  EXPECT_EQ(inner->Form(), nested);
  // B gets one Theme message with the default name "Theme" once it has no form. I's form did not
  // change, so it gets none.
  EXPECT_EQ(PresentationOf(button).ValuesOf<std::string>(Msg(TovControlMessage::Theme)),
            std::vector<std::string>{"Theme"});
  EXPECT_TRUE(PresentationOf(inner).ValuesOf<std::string>(Msg(TovControlMessage::Theme)).empty());
  // Puts the panel back under outer before the test ends.
  panel->SetParent(outer.get());
}

/// Counts the form links it takes: the work of the walks down a subtree.
class TFormCounter : public TTestControl {
 public:
  using TTestControl::TTestControl;
  // Shared by every instance; the test resets it just before the step it measures.
  static inline int64_t FormChanges = 0;

 protected:
  // Counts the form change and then runs the base handling, so counting does not change behaviour.
  void DoFormChanged() override {
    ++FormChanges;
    TTestControl::DoFormChanged();
  }
};

// Freeing the top of a 300-link chain must cost work linear in its length. Walking the rest of the
// subtree again for each link would cost about 300 × 301 / 2 = 45,150 changes instead.
TEST_F(ControlsTest, FreeingAChainUnderAFormLinksEachControlToNoFormOnce) {
  Owned<TTestForm> form = MakeControl<TTestForm>("F");
  const int64_t links = 300;
  TovControl* parent = form.get();
  std::vector<TovControl*> chain;
  for (int64_t i = 0; i < links; ++i) {
    parent = AddChild<TFormCounter>(*parent, "L" + std::to_string(i));
    chain.push_back(parent);
  }
  // The deepest link reaches the form through all 300 ancestors.
  EXPECT_EQ(chain.back()->Form(), form.get());
  TFormCounter::FormChanges = 0;
  // Each link leaves its parent as the one above it is freed.
  Free(chain.front());
  // Each link must change form at least once, to no form, and at most twice: between 300 and 600.
  EXPECT_LE(TFormCounter::FormChanges, 2 * links);
  EXPECT_GE(TFormCounter::FormChanges, links);
}

TEST_F(ControlsTest, ControlsFollowTheThemeOfTheirForm) {
  Owned<TTestForm> form = MakeControl<TTestForm>("F");
  Owned<TTestForm> other = MakeControl<TTestForm>("O");
  TTestControl* button = AddChild(*form, "B");
  TTestForm* nested = AddChild<TTestForm>(*form, "G");
  TTestControl* inner = AddChild(*nested, "I");
  ClearMessages();
  // The form's theme reaches each control's background link prefix, and the control gets one Theme
  // message with the name.
  form->SetThemeName("Dark");
  EXPECT_EQ(button->BackgroundLink()->DefaultPrefixName(), "Dark");
  EXPECT_EQ(PresentationOf(button).ValuesOf<std::string>(Msg(TovControlMessage::Theme)),
            std::vector<std::string>{"Dark"});
  // The nested form takes the name over and passes it to its own controls.
  EXPECT_EQ(nested->GetThemeName(), "Dark");
  // The control under the nested form gets the name as well.
  EXPECT_EQ(inner->BackgroundLink()->DefaultPrefixName(), "Dark");
  // Another form's theme is not theirs.
  ClearMessages();
  // Setting an unrelated form's theme must not touch this form's controls.
  other->SetThemeName("Light");
  EXPECT_TRUE(MessagesOf(button).empty());
  // An empty theme name means "Theme".
  button->UpdateTheme("");
  // An empty name falls back to the prefix "Theme".
  EXPECT_EQ(button->BackgroundLink()->DefaultPrefixName(), "Theme");
  // A control joining a form with a theme takes it at once.
  ClearMessages();
  // Other messages also arrive on joining, so the check only looks for FormChanged anywhere in the
  // list.
  TTestControl* late = AddChild(*form, "L");
  EXPECT_EQ(late->BackgroundLink()->DefaultPrefixName(), "Dark");
  const std::vector<uint16_t> messages = MessagesOf(late);
  EXPECT_NE(std::find(messages.begin(), messages.end(), Msg(TovControlMessage::FormChanged)),
            messages.end());
}

TEST_F(ControlsTest, FocusClimbsEveryAncestorAndEnterHandlersCannotRaiseThrough) {
  Owned<TTestContainer> root = MakeControl<TTestContainer>("R");
  TTestContainer* middle = AddChild<TTestContainer>(*root, "M");
  TTestControl* leaf = AddChild(*middle, "L");
  TEventLog entered, left;
  leaf->SetOnEnter(entered.Handler());
  leaf->SetOnExit(left.Handler());
  // A true FocusChanged on the leaf runs its enter handler and records the leaf in FocusedChildren
  // of every ancestor, not just the parent.
  TovMessage<bool> focused{Msg(TovControlMessage::FocusChanged), true};
  leaf->Dispatch(TovMessageRef::Of(focused));
  EXPECT_EQ(entered.Names, std::vector<std::string>{"L"});
  EXPECT_EQ(middle->FocusedChildren, std::vector<TovControl*>{leaf});
  EXPECT_EQ(root->FocusedChildren, std::vector<TovControl*>{leaf});
  TovMessage<bool> unfocused{Msg(TovControlMessage::FocusChanged), false};
  // Losing focus runs the exit handler. The root's list grows on each gain and is not shortened by
  // a loss: 1 here, and 3 after two more gains.
  leaf->Dispatch(TovMessageRef::Of(unfocused));
  EXPECT_EQ(left.Names, std::vector<std::string>{"L"});
  EXPECT_EQ(root->FocusedChildren.size(), 1u);

  // The value lies at offset 2 of the record, as the presentation lays it out.
  alignas(4)
      uint8_t record[4] = {static_cast<uint8_t>(Msg(TovControlMessage::FocusChanged)),
                           static_cast<uint8_t>(Msg(TovControlMessage::FocusChanged) >> 8), 1, 0};
  // A hand-built record: the message id is stored low byte first, and the bool value 1 sits at
  // offset 2. Dispatched with typeid(bool), it must act like the typed message, so the enter
  // handler runs a second time.
  leaf->Dispatch({Msg(TovControlMessage::FocusChanged), record, &typeid(bool)});
  EXPECT_EQ(entered.Names.size(), 2u);

  // A raising enter handler goes to the application's handling.
  class TRaising : public TObject {
   public:
    // The enter handler raises to show that the exception is stopped inside Dispatch.
    void Raise(TObject*) { throw EovException("enter failed"); }
  } raising;
  leaf->SetOnEnter(TNotifyEvent::Bind<&TRaising::Raise>(&raising));
  // The exception must not leave Dispatch, and the focus still reaches the root, which makes its
  // third entry.
  EXPECT_NO_THROW(leaf->Dispatch(TovMessageRef::Of(focused)));
  EXPECT_EQ(root->FocusedChildren.size(), 3u);
}

}  // namespace
}  // namespace ovr::test
