// Animations whose stop, removal, move or rename runs user code that asks for
// something newer (a new run, an end of the pass, a new owner or name): once
// the call returns, the newer request stands and the older one does nothing
// more. And user code asked whether an animation is active that frees what
// asked: the caller ends quietly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/animation_fixture.h"
#include "ui/animations.h"

namespace ovr {
namespace {

using fakes::TFakeAnimation;

class AnimationNewestRequestTest : public test::TAnimationTest {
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

// A nested animation's finish callback starts its group again while
// `group->Stop()` stops it: the new run waits in the executor, so the stop
// must not go on to end a pass and finish the group.
TEST_F(AnimationNewestRequestTest, AGroupStartedAgainByItsStopsCallOutsKeepsTheNewRun) {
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

// A concrete animation whose stop runs `Hook` after the platform stopped:
// a platform that reports the end of the pass from inside its stop, as one
// that ends synchronously does, or one that starts the animation anew.
class TStopHooked : public TFakeAnimation {
 public:
  using TFakeAnimation::TFakeAnimation;
  std::function<void(TStopHooked&)> Hook;

 protected:
  void DoStop() override {
    TFakeAnimation::DoStop();
    if (const auto hook = std::exchange(Hook, nullptr)) hook(*this);
  }
};

// The run finishes once, told to its callback once, and a run begun anew in
// the stop is not ended by it; a report of the pass's end that comes after
// the run ended (the platform's, late) finishes nothing a second time.
TEST_F(AnimationNewestRequestTest, AStopEndsOnlyTheRunItsCallOutsLeftGoing) {
  struct TCase {
    const char* Name;
    std::function<void(TStopHooked&)> Hook;
    const char* AfterStop;
    bool ActiveAfterStop;
    const char* AfterLateEnd;  ///< journal once the pass's end is reported again
  };
  const TCase cases[] = {
      {"plain stop", nullptr, "s:stop, s:finish, s:callback", false, ""},
      {"ends the pass inside", [](TStopHooked& s) { s.EndPass(); }, "s:stop, s:finish, s:callback",
       false, ""},
      {"starts anew inside", [](TStopHooked& s) { s.Start(); }, "s:stop", true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TStopHooked> animation = Make<TStopHooked>(nullptr, &Journal);
    animation->SetName("s");
    NoteCallback(*animation);
    animation->Start();
    Advance();
    ASSERT_TRUE(animation->Running);
    Take();
    animation->Hook = c.Hook;
    animation->Stop();
    EXPECT_EQ(Take(), c.AfterStop);
    EXPECT_EQ(animation->IsActive(), c.ActiveAfterStop);
    animation->EndPass();
    EXPECT_EQ(Take(), c.AfterLateEnd);
    if (!c.ActiveAfterStop) continue;
    // The newer run goes its way and finishes once.
    Advance();
    EXPECT_EQ(Take(), "s:start");
    animation->EndPass();
    EXPECT_EQ(Take(), "s:finish, s:callback");
    EXPECT_FALSE(animation->IsActive());
  }
}

// The finish callback of an animation its manager removes gives it an owner
// again, or starts it again: that owner keeps it, or the new run goes on, and
// the pool the removal hands it to frees nothing before that run finishes
// (nor after, once an owner took it meanwhile). A callback that removes it
// once more has it freed once.
TEST_F(AnimationNewestRequestTest, AnAnimationFiledOrStartedAgainByItsRemovalsCallbackStays) {
  enum class TWhere { Manager, Group, Running, Nowhere };
  using TCallback = std::function<void(TovAnimationManager&, TovAnimationGroup&, TFakeAnimation&)>;
  struct TCase {
    const char* Name;
    TCallback Callback;
    TWhere Where;
    bool JoinsTheGroupWhileItRuns;
  };
  const TCallback start = [](TovAnimationManager&, TovAnimationGroup&, TFakeAnimation& a) {
    a.Start();
  };
  const TCase cases[] = {
      {"filed with the manager again",
       [](TovAnimationManager& manager, TovAnimationGroup&, TFakeAnimation& a) { manager.Add(&a); },
       TWhere::Manager, false},
      {"put in a group",
       [](TovAnimationManager&, TovAnimationGroup& group, TFakeAnimation& a) { group.Add(&a); },
       TWhere::Group, false},
      {"started again", start, TWhere::Running, false},
      {"started again, then put in a group", start, TWhere::Running, true},
      {"removed again",
       [](TovAnimationManager& manager, TovAnimationGroup&, TFakeAnimation& a) {
         manager.Remove(&a);
       },
       TWhere::Nowhere, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool freed = false;  // outlives the owners, which free the animation last
    const Owned<test::TAnimatedControl> control = Make<test::TAnimatedControl>();
    TovAnimationManager& manager = *control->Animations;
    const Owned<TovAnimationGroup> group = Make<TovAnimationGroup>(nullptr);
    Owned<TFakeAnimation> made = NewAnimation("a", control.get());
    made->FreedFlag = &freed;
    TFakeAnimation* const a = made.get();
    manager.Add(made.release());
    a->Start();
    Advance();
    ASSERT_TRUE(a->Running);
    a->SetOnFinishCallback([&, a] {
      a->SetOnFinishCallback(nullptr);
      c.Callback(manager, *group, *a);
    });
    manager.Remove(a);
    Drain();
    // Freed by the pool, the animation is not read again.
    ASSERT_EQ(freed, c.Where == TWhere::Nowhere);
    EXPECT_EQ(manager.Count(), c.Where == TWhere::Manager ? 1 : 0);
    EXPECT_EQ(group->NestedAnimations().size(), c.Where == TWhere::Group ? 1U : 0U);
    if (c.Where == TWhere::Nowhere) continue;
    const TObject* const owner = c.Where == TWhere::Manager ? static_cast<TObject*>(&manager)
                                 : c.Where == TWhere::Group ? group.get()
                                                            : nullptr;
    EXPECT_EQ(a->Owner(), owner);
    if (c.Where != TWhere::Running) continue;
    EXPECT_TRUE(a->IsActive());
    if (c.JoinsTheGroupWhileItRuns) group->Add(a);
    Advance();
    ASSERT_TRUE(a->Running);
    a->EndPass();
    Drain();
    EXPECT_EQ(freed, !c.JoinsTheGroupWhileItRuns);
  }
}

// A walk that stops many (a group's stop, the manager's cancel) reaches an
// animation after a callback started it anew: that start is newer than the
// walk, which leaves it running.
TEST_F(AnimationNewestRequestTest, AWalkThatStopsLeavesRunningWhatItsCallOutsStarted) {
  for (const bool inGroup : {true, false}) {
    SCOPED_TRACE(inGroup ? "group stop" : "manager cancel");
    const Owned<test::TAnimatedControl> control = Make<test::TAnimatedControl>();
    TovAnimationManager& manager = *control->Animations;
    const Owned<TovAnimationGroup> group = Make<TovAnimationGroup>(nullptr);
    TFakeAnimation* const a = NewAnimation("a", control.get()).release();
    TFakeAnimation* const b = NewAnimation("b", control.get()).release();
    b->SetRunOrder(TovAnimationRunOrder::AfterPrevious);
    for (TFakeAnimation* animation : {a, b}) {
      if (inGroup)
        group->Add(animation);
      else
        manager.Add(animation);
    }
    if (inGroup)
      group->Start();
    else
      a->Start();
    Advance();
    Advance();
    ASSERT_TRUE(a->Running);
    ASSERT_FALSE(b->IsActive());
    Take();
    a->SetOnFinishCallback([b] { b->Start(); });
    if (inGroup)
      group->Stop();
    else
      manager.CancelAll();
    EXPECT_EQ(Take(), "a:stop, a:finish");
    EXPECT_TRUE(b->IsActive());
    Advance();
    EXPECT_EQ(Take(), "b:start");
  }
}

// A clear walks the animations filed when it began: one that a stop's
// callback files under a name the walk has yet to reach is newer and stays.
TEST_F(AnimationNewestRequestTest, AClearKeepsWhatAStopsCallbackFiledMeanwhile) {
  const Owned<test::TAnimatedControl> control = Make<test::TAnimatedControl>();
  TovAnimationManager& manager = *control->Animations;
  TFakeAnimation* const a = NewAnimation("a", control.get()).release();
  manager.Add(a);
  manager.Add(NewAnimation("b", control.get()).release());
  a->Start();
  Advance();
  ASSERT_TRUE(a->Running);
  TovAnimation* newer = nullptr;
  a->SetOnFinishCallback([&] { newer = manager.Add(NewAnimation("b", control.get()).release()); });
  manager.Clear();
  Drain();
  ASSERT_NE(newer, nullptr);
  EXPECT_EQ(manager.GetAllAnimations(), std::vector<TovAnimation*>{newer});
}

// An owner outside the framework that, told an animation leaves it, moves or
// renames the animation itself: that request is newer than the move or rename
// that told it, which then does nothing more.
TEST_F(AnimationNewestRequestTest, AMoveOrRenameTheOwnerMadeAsItWasToldStands) {
  class THookedOwner : public test::TRecordingOwner {
   public:
    using TRecordingOwner::TRecordingOwner;
    std::function<void()> OnRemoved;
    void Dispatch(TovMessageRef message) override {
      TRecordingOwner::Dispatch(message);
      if (message.MsgID != AnimationRemovedMessage) return;
      if (const auto hook = std::exchange(OnRemoved, nullptr)) hook();
    }
  };
  const Owned<THookedOwner> owner = Make<THookedOwner>("o", &Journal);
  const Owned<THookedOwner> other = Make<THookedOwner>("p", &Journal);
  const Owned<THookedOwner> third = Make<THookedOwner>("q", &Journal);
  Owned<TFakeAnimation> a = NewAnimation("a");

  a->SetOwner(owner.get());
  owner->OnRemoved = [&] { a->SetName("z"); };
  Take();
  a->SetName("y");
  EXPECT_EQ(a->Name(), "z");
  EXPECT_EQ(Take(), "o:2 a, o:2 a, o:1 z");

  owner->OnRemoved = [&] {
    a->SetOwner(other.get());
    a->SetOwner(nullptr);
  };
  a->SetOwner(third.get());
  EXPECT_EQ(a->Owner(), nullptr);
  EXPECT_EQ(Take(), "o:2 z, p:1 z, p:2 z");
}

// An animation whose `IsActive` runs `Hook` once and gives its answer: an
// override is user code, which may free what asked.
class TAskHooked : public TFakeAnimation {
 public:
  using TFakeAnimation::TFakeAnimation;
  mutable std::function<bool()> Hook;
  bool IsActive() const override {
    if (const auto hook = std::exchange(Hook, nullptr)) return hook();
    return TFakeAnimation::IsActive();
  }
};

// Whatever the override answers once it freed the animation, its group or its
// manager, the question's caller reads nothing of what went and ends quietly.
TEST_F(AnimationNewestRequestTest, AnIsActiveThatFreesWhatAskedEndsTheCallQuietly) {
  struct TWorld {
    test::TAnimatedControl* Control;
    TovAnimationGroup* Group;
    TAskHooked* A;
  };
  enum class TState { Idle, Started, Running };
  struct TCase {
    const char* Name;
    bool InGroup;
    TState State;
    std::function<bool(TWorld&)> Hook;  ///< frees, then answers
    std::function<void(TWorld&)> Act;
  };
  const TCase cases[] = {
      {"a start asks, the animation goes", false, TState::Idle,
       [](TWorld& w) { return Free(w.A), false; }, [](TWorld& w) { w.A->Start(); }},
      {"a stop asks, the animation goes", false, TState::Running,
       [](TWorld& w) { return Free(w.A), true; }, [](TWorld& w) { w.A->Stop(); }},
      {"the manager asks, the control goes", false, TState::Running,
       [](TWorld& w) { return Free(w.Control), true; },
       [](TWorld& w) { w.Control->Animations->HasActiveAnimation(); }},
      {"a group's pass asks, the group goes", true, TState::Started,
       [](TWorld& w) { return Free(w.Group), false; }, [this](TWorld&) { Advance(); }},
      {"a group told of a finish asks, the group goes", true, TState::Running,
       [](TWorld& w) { return Free(w.Group), false; }, [](TWorld& w) { w.A->EndPass(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool freed = false;
    bool controlFreed = false;
    TWorld w{Make<test::TAnimatedControl>(&controlFreed).release(), nullptr, nullptr};
    w.A = Make<TAskHooked>(w.Control, &Journal).release();
    w.A->FreedFlag = &freed;
    if (c.InGroup) {
      w.Group = Make<TovAnimationGroup>(nullptr).release();
      w.Group->Add(w.A);
    } else {
      w.Control->Animations->Add(w.A);
    }
    // Asked after the first, so that the walk goes on past it.
    w.Control->Animations->Add(NewAnimation("b", w.Control).release());
    if (c.State != TState::Idle) {
      if (c.InGroup)
        w.Group->Start();
      else
        w.A->Start();
    }
    if (c.State == TState::Running) {
      Advance();
      Advance();
      ASSERT_TRUE(w.A->Running);
    }
    w.A->Hook = [&c, &w] { return c.Hook(w); };
    c.Act(w);
    Drain();
    EXPECT_TRUE(freed);
    if (!controlFreed) Free(w.Control);
  }
}

}  // namespace
}  // namespace ovr
