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

}  // namespace
}  // namespace ovr
