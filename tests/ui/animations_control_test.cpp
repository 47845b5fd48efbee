// Animations of real controls: a control freed while its animations run is
// freed once, gets no final value and is never handed to the pool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/main_queue.h"
#include "foundation/types_autorelease_pool.h"
#include "tests/support/fake_services.h"
#include "tests/support/ui/fake_animation_service.h"
#include "tests/ui/animation_fixture.h"
#include "tests/ui/controls_fixture.h"
#include "ui/animations.h"

namespace ovr {
namespace {

using fakes::TFakeAnimation;
using O = TovAnimationOption;

class TovAnimationOfAControlTest : public test::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Owned<test::TFrozenClockExecutor> executor = Make<test::TFrozenClockExecutor>();
    FExecutor = executor.get();
    ExchangeGlobalAsyncExecutor(std::move(executor));
  }
  void TearDown() override {
    while (TMainQueue::Process()) {
    }
    ExchangeGlobalAsyncExecutor(nullptr);
    ControlsTest::TearDown();
  }
  void Advance() {
    FExecutor->ProcessTasks();
    TMainQueue::Process();
  }

  test::TFrozenClockExecutor* FExecutor = nullptr;
  std::vector<std::string> FJournal;
};

TEST_F(TovAnimationOfAControlTest, AControlFreedWhileItsAnimationsRunIsFreedOnce) {
  for (const TovAnimationOptions options :
       {TovAnimationOptions{O::ReleaseControlOnFinish, O::AlwaysSetFinalValue},
        TovAnimationOptions{O::ReleaseControlOnFinish, O::ReleaseAnimationOnFinish}}) {
    Owned<test::TTestControl> control = MakeControl("control");
    auto* child = AddChild(*control, "child");
    TovAnimationManager& animations = *child->AnimationManager();
    Owned<TFakeAnimation> made = Make<TFakeAnimation>(child, &FJournal);
    made->SetName("a");
    TFakeAnimation* a = made.get();
    animations.Add(made.release());
    a->SetOptions(options);
    a->Start();
    Advance();
    control.reset();  // frees the child and with it the running animation
    EXPECT_EQ(FJournal, (std::vector<std::string>{"a:start", "a:stop", "a:finish"}));
    EXPECT_EQ(TMainQueue::Count(), 0u);
    FJournal.clear();
  }
}

TEST_F(TovAnimationOfAControlTest, ReleaseControlOnFinishFreesTheControlLater) {
  Owned<test::TTestControl> control = MakeControl("control");
  Owned<TFakeAnimation> made = Make<TFakeAnimation>(control.get(), &FJournal);
  TFakeAnimation* a = made.get();
  control->AnimationManager()->Add(made.release());
  a->SetOptions({O::ReleaseControlOnFinish});
  a->Start();
  Advance();
  a->EndPass();
  EXPECT_TRUE(TovAutoreleasePool::Contains(control.get()));
  control.release();
  while (TMainQueue::Process()) {
  }
  // The fixture checks that the control left the flex manager and its theme
  // subscription: it was freed.
}

// An animation of a control that the control's manager does not hold: made
// by its `Create...Animation` and left without owner, or put in a group of
// another control. Freeing the control stops it and makes it forget the
// control, so that the end of the pass reads nothing of the freed control
// and hands it to no pool.
TEST_F(TovAnimationOfAControlTest, AnAnimationOutsideItsControlsManagerForgetsTheFreedControl) {
  fakes::TRegisteredService<fakes::TFakeAnimationService> service;
  service->Journal = &FJournal;
  const struct {
    const char* Label;
    bool InGroup;
    TovAnimationOptions Options;
  } cases[] = {
      {"without owner", false, {O::ReleaseControlOnFinish}},
      {"without owner, final value", false, {O::AlwaysSetFinalValue, O::ReleaseControlOnFinish}},
      {"in another control's group", true, {O::ReleaseControlOnFinish}},
      {"in another control's group, final value", true, {O::AlwaysSetFinalValue}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    FJournal.clear();
    Owned<test::TTestControl> other = MakeControl("other");
    test::TTestControl* control = MakeControl("control").release();
    Owned<TovAnimation> made = control->AnimationManager()->CreateOpacityAnimation(0, 1, 100);
    auto* a = static_cast<TFakeAnimation*>(made.get());
    a->SetName("a");
    a->SetOptions(c.Options);
    if (c.InGroup) {
      TovAnimationGroup* group = other->AnimationManager()->AddGroupAnimation();
      group->Add(made.release());
      group->Start();
    } else {
      a->Start();
    }
    Advance();
    Advance();
    ASSERT_TRUE(a->Running);
    Free(control);
    EXPECT_EQ(a->Control(), nullptr);
    EXPECT_EQ(FJournal, (std::vector<std::string>{"a:start", "a:stop", "a:finish"}));
    // A late report of the platform finds no pass and no control.
    a->EndPass();
    a->Start();
    Advance();
    a->Stop();
    EXPECT_EQ(TMainQueue::Count(), 0u);
    EXPECT_FALSE(TovAutoreleasePool::Contains(a));
  }
}

}  // namespace
}  // namespace ovr
