// Animations whose control's teardown runs user code after the control's
// animations were stopped and told it goes.
#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/animation_fixture.h"
#include "ui/animations.h"

namespace ovr {
namespace {

using fakes::TFakeAnimation;

class FinalReviewAnimationTest : public test::TAnimationTest {};

// A component of the control that runs `OnFree` as it goes.
class TFreeHooked : public TComponent {
 public:
  using TComponent::TComponent;
  std::function<void()> OnFree;
  ~TFreeHooked() override {
    if (OnFree) OnFree();
  }
};

// Shape: a component freed in the control's teardown, after the control's
// animations were told it goes, makes an animation for that control (which
// is then freed). What happens: the animation keeps the freed control, and
// its finish asks that control whether it is being destroyed.
TEST_F(FinalReviewAnimationTest, DISABLED_AnAnimationMadeForAGoingControlForgetsItWhenItGoes) {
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

// Shape: an owner outside the framework refuses a rename by raising as it is
// told of it (a name it already files). What happens: the animation stays
// marked as renaming, so the group it joins later takes no notice of its
// freeing and keeps it, and freeing the group reads the freed animation.
TEST_F(FinalReviewAnimationTest,
       DISABLED_ARenameItsOwnerRefusedLeavesTheAnimationFreeToLeaveAGroup) {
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

// Shape: the finish callback of an animation its manager removes raises.
// What happens: the removal ends with the animation taken out of the manager
// and never handed to the pool: nothing ever frees it.
TEST_F(FinalReviewAnimationTest, DISABLED_ARemovalWhoseCallbackRaisesStillFreesTheAnimation) {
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
