// Controls: construction with and without a presentation, the teardown and
// its notifications, and the children a parent frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/animation_fixture.h"
#include "tests/ui/controls_fixture.h"

namespace ovr::test {
namespace {

/// Notes the state queries while its presentation is being made, and can
/// fail once the control's own construction has run.
class TStagedControl : public TTestControl {
  OVR_PERSISTENT(TStagedControl)

 public:
  using TTestControl::TTestControl;

  // Static so a test can set it before `Make` runs `Construct`; while it is true every
  // `TStagedControl` construction throws, so the test that sets it puts it back to false.
  static inline bool FailAfterBase = false;
  // Keeps the address of the last constructed instance after its construction failed; the test
  // only passes it to `HasControl`.
  static inline const IOVRFlexControl* Made = nullptr;
  // `GetPresentationClassName` appends one line per call, so a single entry shows the presentation
  // was asked for once.
  static inline std::vector<std::string> States;

  void Construct() override {
    // The base steps run first, so the throw below comes after them and the test can check that
    // they are undone.
    TTestControl::Construct();
    Made = this;
    if (FailAfterBase) throw EovException("the derived construction failed");
  }

 protected:
  // Asked while the presentation is being made; the line it records shows which state flags exist
  // at that moment, e.g. "not updating, cannot realign, creating".
  std::string GetPresentationClassName() const override {
    States.push_back(std::string(IsUpdating() ? "updating" : "not updating") +
                     (CanRealign() ? ", can realign" : ", cannot realign") +
                     (IsCreating() ? ", creating" : ""));
    // Names the presentation class that `TTestControl` uses, so the factory finds an allocator for
    // this subclass too.
    return "TTestControl";
  }
};

// The class info the macro in the class declares, describing `TStagedControl` with `TTestControl`
// as its base.
constinit const TClassInfo TStagedControl::StaticClassInfo =
    DescribeClass<TStagedControl, TTestControl>("Tests.Controls");

TEST_F(ControlsTest, WithoutAnAllocatorConstructionFailsAndLeavesNothingBehind) {
  Owned<TComponent> owner = Make<TComponent>(nullptr);
  // The count of theme-change subscribers before the attempt; an equal count afterwards shows the
  // failed control left no subscription behind.
  const size_t listeners =
      TMessageManager::DefaultManager().SubscriberCount<TovThemeChangedMessage>();
  try {
    // Expected to throw, so the failure below is reached only if a control is returned.
    Make<TovControl>(owner.get());
    ADD_FAILURE() << "a control was made without a presentation";
  } catch (const EovPresentation& error) {
    EXPECT_EQ(error.Message(),
              "Не могу создать нативный контрол для класса [TovControl]. Аллокатора для этого "
              "класса нету в фабрике");
  }
  // The owner does not list the half-made control.
  EXPECT_EQ(owner->ComponentCount(), 0);
  EXPECT_EQ(TMessageManager::DefaultManager().SubscriberCount<TovThemeChangedMessage>(), listeners);
  // An allocator that answers no handle.
  FControls->ReturnNoHandle = true;
  // An allocator that is found but answers no handle fails with the same exception type and also
  // leaves the owner empty.
  EXPECT_THROW(Make<TTestControl>(owner.get()), EovPresentation);
  EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST_F(ControlsTest, AConstructionThatFailsAfterTheControlsStepsUndoesThem) {
  Owned<TComponent> owner = Make<TComponent>(nullptr);
  // Clears what earlier tests recorded, since the vector is static.
  TStagedControl::States.clear();
  TStagedControl::FailAfterBase = true;
  EXPECT_THROW(Make<TStagedControl>(owner.get()), EovException);
  // Put back at once, so later constructions of this class succeed.
  TStagedControl::FailAfterBase = false;
  // The state queries answered before the realign state existed.
  EXPECT_EQ(TStagedControl::States,
            std::vector<std::string>{"not updating, cannot realign, creating"});
  EXPECT_EQ(owner->ComponentCount(), 0);
  // Asserted so the next line never calls through a null manager.
  ASSERT_NE(ExistingFlexManager(), nullptr);
  EXPECT_FALSE(ExistingFlexManager()->HasControl(TStagedControl::Made));
}

TEST_F(ControlsTest, ANewControlHasItsDefaultsAndIsCompletedOnce) {
  Owned<TTestControl> control = MakeControl("A");
  // Construction sends one AdjustBounds, one Bounds and exactly one Inited, in that order.
  EXPECT_EQ(MessagesOf(control.get()), (std::vector<uint16_t>{Msg(TovControlMessage::AdjustBounds),
                                                              Msg(TovControlMessage::Bounds),
                                                              Msg(TovControlMessage::Inited)}));
  EXPECT_EQ(control->Size()->ToSizeF(), (TSizeF{50, 50}));
  EXPECT_EQ(control->Bounds(), (TRectF{0, 0, 50, 50}));
  EXPECT_TRUE(control->IsInited());
  EXPECT_FALSE(control->IsCreating());
  EXPECT_FALSE(control->IsUpdating());
  EXPECT_TRUE(control->CanRealign());
  EXPECT_EQ(control->Opacity(), 1.0f);
  EXPECT_TRUE(control->Visible() && control->Enabled() && control->HitTest() && control->Stored() &&
              control->ClipChildren() && control->AlignWithMargins());
  EXPECT_FALSE(control->Locked());
  EXPECT_EQ(control->PositionMode(), TovPositionMode::Absolute);
  // Only Left and Top are defined by default; Right and Bottom are not.
  EXPECT_EQ(control->RelativePosition()->DefinedValues(),
            (TovRelativePosition::TovValueTypes{TovRelativePosition::TovValueType::Left,
                                                TovRelativePosition::TovValueType::Top}));
  EXPECT_EQ(control->BackgroundLink()->DefaultPrefixName(), "Theme");
  EXPECT_NE(control->AnimationManager(), nullptr);
  ASSERT_NE(ExistingFlexManager(), nullptr);
  EXPECT_TRUE(ExistingFlexManager()->HasControl(control.get()));
}

TEST_F(ControlsTest, TeardownTellsObserversAndTheParentButAParentBeingFreedHearsNothing) {
  TRecordingObserver parentObserver, childObserver;
  Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
  TTestControl* first = AddChild(*parent, "A");
  TTestControl* second = AddChild(*parent, "B");
  parent->SubscribeOnNotification(
      &parentObserver,
      TovNotificationTypes{TovNotificationType::Destroying, TovNotificationType::ChildRemoved});
  TEventLog destroyed;
  // Both children share one observer and one destroy log, so the order of the entries shows the
  // order of teardown.
  for (TTestControl* child : {first, second}) {
    child->SubscribeOnNotification(&childObserver, TovNotificationType::Destroying);
    child->SetOnDestroy(destroyed.Handler());
  }
  // Freeing one child fires its OnDestroy and Destroying, tells the parent ChildRemoved, and
  // leaves one child in the list.
  Free(second);
  EXPECT_EQ(destroyed.Names, std::vector<std::string>{"B"});
  EXPECT_EQ(childObserver.Heard, std::vector<std::string>{"B Destroying"});
  EXPECT_EQ(parentObserver.Heard, std::vector<std::string>{"B ChildRemoved"});
  EXPECT_EQ(parent->ControlsCount(), 1);

  // Freeing the parent frees the rest, last first; the parent hears no removal.
  childObserver.Heard.clear();
  parentObserver.Heard.clear();
  // Freeing P frees A as well; A's observer hears its Destroying, while P's observer hears only
  // P's own Destroying and no ChildRemoved for A.
  parent.reset();
  EXPECT_EQ(destroyed.Names, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(childObserver.Heard, std::vector<std::string>{"A Destroying"});
  EXPECT_EQ(parentObserver.Heard, std::vector<std::string>{"P Destroying"});
}

TEST_F(ControlsTest, AParentFreesChildrenThatAnotherComponentOwns) {
  Owned<TComponent> owner = Make<TComponent>(nullptr);
  Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
  TEventLog destroyed;
  // A is owned by `owner` but has P as its parent.
  AddChild(*parent, "A", owner.get())->SetOnDestroy(destroyed.Handler());
  EXPECT_EQ(owner->ComponentCount(), 1);
  // Freeing P frees A even though P does not own it.
  parent.reset();
  EXPECT_EQ(destroyed.Names, std::vector<std::string>{"A"});
  // The owner no longer lists it: it would free it a second time.
  EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST_F(ControlsTest, DeleteControlsStaysInsideTheListWhenAChildFreesASiblingItOwns) {
  Owned<TTestContainer> parent = MakeControl<TTestContainer>("P");
  TTestControl* first = AddChild(*parent, "A");
  TTestControl* last = AddChild(*parent, "C");
  // B belongs to C but stands between A and C: freeing C frees B as well.
  TTestControl* middle = AddChild(*parent, "B", last);
  // Moves B to index 1 so the list reads A, B, C.
  middle->SetIndex(1);
  ASSERT_EQ(parent->Controls(), (std::vector<TovControl*>{first, middle, last}));
  TEventLog destroyed;
  for (TTestControl* child : {first, middle, last}) child->SetOnDestroy(destroyed.Handler());
  // Children are freed from the last: freeing C frees B too, and the loop then skips B and goes on
  // to A, giving C, B, A.
  parent->DeleteControls();
  EXPECT_EQ(destroyed.Names, (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(parent->ControlsCount(), 0);
  ClearMessages();
  // The parent lives on and takes new children.
  AddChild(*parent, "D");
  EXPECT_EQ(parent->ControlsCount(), 1);
}

class ControlAnimationsTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // A frozen clock keeps the delayed group from finishing on its own, so it is still active when
    // the control is freed.
    Owned<TFrozenClockExecutor> executor = Make<TFrozenClockExecutor>();
    ExchangeGlobalAsyncExecutor(std::move(executor));
  }
  void TearDown() override {
    // Runs queued main-queue work until `Process` reports none is left, while the frozen executor
    // is still installed.
    while (TMainQueue::Process()) {
    }
    // Removes the executor this fixture installed before the base fixture tears down.
    ExchangeGlobalAsyncExecutor(nullptr);
    ControlsTest::TearDown();
  }
};

TEST_F(ControlAnimationsTest, AnimationsStopWhileTheControlIsWhole) {
  Owned<TTestControl> control = MakeControl("A");
  TovAnimationGroup* group = control->AnimationManager()->AddGroupAnimation();
  group->SetDelay(1000);
  // With this option the group belongs to the control's teardown, which the test checks by freeing
  // the control mid-delay.
  group->SetOptions({TovAnimationOption::ReleaseControlOnFinish});
  std::vector<std::string> seen;
  TTestControl* animated = control.get();
  // Captures a raw pointer because the callback runs while `control.reset()` is still in progress.
  group->SetOnFinishCallback([&seen, animated] {
    // Every member is still there, and the control is marked as going.
    seen.push_back(std::to_string(animated->Size()->Width()) +
                   (animated->IsDestroying() ? " destroying" : ""));
  });
  group->Start();
  ASSERT_TRUE(group->IsActive());
  // Freeing the control stops the active group and runs its finish callback before the members are
  // gone: the width is still 50 and `IsDestroying` is true.
  control.reset();
  // `std::to_string` of 50.0f gives "50.000000".
  EXPECT_EQ(seen, std::vector<std::string>{"50.000000 destroying"});
}

}  // namespace
}  // namespace ovr::test
