// Animations under user code late in their control's teardown, or user code
// that raises while they are renamed or removed: nothing is left holding a
// freed control, marked half-renamed, or owned by no one.
#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/animation_fixture.h"
#include "ui/animations.h"

namespace ovr {
namespace {

using fakes::TFakeAnimation;

class AnimationTeardownCallOutsTest : public test::TAnimationTest {};

// A component of the control that runs `OnFree` as it goes.
class TFreeHooked : public TComponent {
 public:
  using TComponent::TComponent;
  std::function<void()> OnFree;
  ~TFreeHooked() override {
    if (OnFree) OnFree();
  }
};

// A component freed in the control's teardown, after the control's
// animations were told it goes, makes an animation for that control: the
// animation counts the control gone, and its run touches nothing of it.
TEST_F(AnimationTeardownCallOutsTest, AnAnimationMadeForAGoingControlForgetsItWhenItGoes) {
  for (const TovAnimationOption option :
       {TovAnimationOption::ReleaseControlOnFinish, TovAnimationOption::AlwaysSetFinalValue}) {
    SCOPED_TRACE(static_cast<int>(option));
    auto* const control = Make<test::TAnimatedControl>().release();
    auto* const child = Make<TFreeHooked>(control).release();
    Owned<TFakeAnimation> late;
    child->OnFree = [&] {
      late = Make<TFakeAnimation>(control, &Journal);
      late->SetOptions(TovAnimationOptions{option});
    };
    Free(control);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Control(), nullptr);
    late->Start();
    Advance();
    late->EndPass();
    Drain();
  }
}

// An owner outside the framework refuses a rename by raising as it is told of
// it: the animation is not left marked as renaming, so a group it joins later
// lets it go when it is freed.
TEST_F(AnimationTeardownCallOutsTest, ARenameItsOwnerRefusedLeavesTheAnimationFreeToLeaveAGroup) {
  class TRefusingOwner : public test::TRecordingOwner {
   public:
    using TRecordingOwner::TRecordingOwner;
    uint16_t Refuses = 0;
    void Dispatch(TovMessageRef message) override {
      TRecordingOwner::Dispatch(message);
      if (message.MsgID == Refuses) throw EovException("refused");
    }
  };
  for (const uint16_t refused : {AnimationRemovedMessage, AnimationAddedMessage}) {
    SCOPED_TRACE(refused);
    const Owned<TRefusingOwner> owner = Make<TRefusingOwner>("o", &Journal);
    bool freed = false;
    Owned<TFakeAnimation> made = NewAnimation("a");
    made->FreedFlag = &freed;
    TFakeAnimation* const a = made.release();
    a->SetOwner(owner.get());
    owner->Refuses = refused;
    EXPECT_THROW(a->SetName("b"), EovException);
    owner->Refuses = 0;
    Owned<TovAnimationGroup> group = Make<TovAnimationGroup>(nullptr);
    group->Add(a);
    ASSERT_EQ(a->Owner(), group.get());
    Free(a);
    ASSERT_TRUE(freed);
    EXPECT_TRUE(group->NestedAnimations().empty());
    group.reset();
  }
}

// The finish callback of an animation its manager removes raises: the
// animation, out of the manager, is still handed to the pool.
TEST_F(AnimationTeardownCallOutsTest, ARemovalWhoseCallbackRaisesStillFreesTheAnimation) {
  const Owned<test::TAnimatedControl> control = Make<test::TAnimatedControl>();
  bool freed = false;
  Owned<TFakeAnimation> made = NewAnimation("a", control.get());
  made->FreedFlag = &freed;
  TFakeAnimation* const a = made.release();
  control->Animations->Add(a);
  a->Start();
  Advance();
  ASSERT_TRUE(a->Running);
  a->SetOnFinishCallback([] { throw EovException("callback"); });
  EXPECT_THROW(control->Animations->Remove(a), EovException);
  ASSERT_EQ(a->Owner(), nullptr);
  Drain();
  EXPECT_TRUE(freed);
  if (!freed) Free(a);
}

}  // namespace
}  // namespace ovr
