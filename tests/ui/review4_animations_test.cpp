// Animations whose stop, or removal from their manager, runs user code that
// asks for something newer: once the call returns, the newer request stands.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "tests/ui/animation_fixture.h"
#include "ui/animations.h"

namespace ovr {
namespace {

using fakes::TFakeAnimation;

class Review4AnimationsTest : public test::TAnimationTest {
 protected:
  /// A group "g" holding the fake animation "a"; both note their finishes.
  Owned<TovAnimationGroup> NewGroup() {
    Owned<TovAnimationGroup> group = Make<TovAnimationGroup>(nullptr);
    group->SetName("g");
    NoteCallback(*group);
    Owned<TFakeAnimation> a = NewAnimation("a");
    FNested = a.get();
    group->Add(a.release());
    return group;
  }

  TFakeAnimation* FNested = nullptr;
};

// Shape: a nested animation's finish callback starts its group again
// (`a.OnFinish = [&] { group->Start(); }`) while `group->Stop()` stops it. The
// stop goes on to end the pass of the new run: the group is told finished at
// once and is inactive, though its new start still waits in the executor.
TEST_F(Review4AnimationsTest, DISABLED_AGroupStartedAgainByItsStopsCallOutsKeepsTheNewRun) {
  const Owned<TovAnimationGroup> group = NewGroup();
  group->Start();
  Advance();
  Advance();
  ASSERT_TRUE(FNested->Running);
  Take();
  FNested->SetOnFinishCallback([&] {
    FNested->SetOnFinishCallback(nullptr);
    group->Start();
  });
  group->Stop();
  EXPECT_EQ(Take(), "a:stop, a:finish");
  EXPECT_TRUE(group->IsActive());
  // The new run starts its animation and finishes once, when that ends.
  Advance();
  Advance();
  EXPECT_EQ(Take(), "a:start");
  FNested->EndPass();
  Advance();
  EXPECT_EQ(Take(), "a:finish, g:callback");
}

// A concrete animation whose platform reports the end of the pass from inside
// its stop, as a platform animation that ends synchronously does.
class TEndsOnStop : public TFakeAnimation {
 public:
  using TFakeAnimation::TFakeAnimation;

 protected:
  void DoStop() override {
    TFakeAnimation::DoStop();
    EndPass();
  }
};

// Shape: `DoStop` reports the end of the running pass (`EndPass()` inside it).
// `Stop` then ends the pass a second time: the run finishes twice, and its
// callback and its owner hear of it twice.
TEST_F(Review4AnimationsTest, DISABLED_ARunWhosePassEndsInsideItsStopFinishesOnce) {
  Owned<TEndsOnStop> animation = Make<TEndsOnStop>(nullptr, &Journal);
  animation->SetName("s");
  NoteCallback(*animation);
  animation->Start();
  Advance();
  ASSERT_TRUE(animation->Running);
  Take();
  animation->Stop();
  EXPECT_EQ(Take(), "s:stop, s:finish, s:callback");
  EXPECT_FALSE(animation->IsActive());
}

// Shape: the finish callback of an animation that its manager removes files
// it with the manager again (`manager->Add(a)`) or starts it again
// (`a->Start()`). `Remove` hands it to the autorelease pool all the same,
// which frees the animation the manager holds, or the run under way.
TEST_F(Review4AnimationsTest, DISABLED_AnAnimationFiledOrStartedAgainByItsRemovalsCallbackStays) {
  for (const bool file : {true, false}) {
    SCOPED_TRACE(file ? "filed again" : "started again");
    const Owned<test::TAnimatedControl> control = Make<test::TAnimatedControl>();
    TovAnimationManager& manager = *control->Animations;
    bool freed = false;
    Owned<TFakeAnimation> made = NewAnimation("a", control.get());
    made->FreedFlag = &freed;
    TFakeAnimation* const a = made.get();
    manager.Add(made.release());
    a->Start();
    Advance();
    ASSERT_TRUE(a->Running);
    a->SetOnFinishCallback([&] {
      a->SetOnFinishCallback(nullptr);
      if (file)
        manager.Add(a);
      else
        a->Start();
    });
    manager.Remove(a);
    Drain();
    if (freed) {
      ADD_FAILURE() << "freed by the pool";
      continue;
    }
    if (file) {
      EXPECT_EQ(manager.Count(), 1);
      EXPECT_EQ(a->Owner(), &manager);
    } else {
      EXPECT_TRUE(a->IsActive());
      // Unowned after its removal: the test lets go of it.
      Free(a);
    }
  }
}

}  // namespace
}  // namespace ovr
