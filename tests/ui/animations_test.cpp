// Animations: defaults, delayed starts through the executor, passes with
// repeat and reverse, stop, finish order, release options, owner messages,
// and an animation freed from inside its own run.
#include "ui/animations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/types_autorelease_pool.h"
#include "tests/support/main_queue_pump.h"
#include "tests/support/watchdog.h"
#include "tests/ui/animation_fixture.h"

namespace ovr {
namespace {

using fakes::TFakeAnimation;
using fakes::TFakeLogService;
using fakes::TRegisteredService;
using test::TAnimatedControl;
using test::TRecordingOwner;
using O = TovAnimationOption;

using TovAnimationTest = test::TAnimationTest;

TEST_F(TovAnimationTest, StartsWithTheDefaultsAndAGuidName) {
  const Owned<TAnimatedControl> control = Make<TAnimatedControl>();
  const Owned<TFakeAnimation> animation = Make<TFakeAnimation>(control.get());
  const Owned<TFakeAnimation> other = Make<TFakeAnimation>(control.get());
  TGUID parsed;
  EXPECT_TRUE(TGUID::TryParse(animation->Name(), parsed)) << animation->Name();
  EXPECT_EQ(parsed.ToString(), animation->Name());  // upper case, in braces
  EXPECT_NE(animation->Name(), other->Name());
  EXPECT_EQ(animation->Control(), control.get());
  EXPECT_EQ(animation->Owner(), nullptr);
  EXPECT_EQ(animation->RepeatCount(), 1);
  EXPECT_EQ(animation->Delay(), 0);
  EXPECT_EQ(animation->Duration(), 0);
  EXPECT_EQ(animation->RunOrder(), TovAnimationRunOrder::Immediately);
  EXPECT_EQ(animation->CurveKind(), TovAnimationCurveKind::Linear);
  EXPECT_TRUE(animation->Options().IsEmpty());
  EXPECT_FALSE(animation->IsActive());
  EXPECT_FALSE(animation->IsStopped());
  EXPECT_FALSE(animation->IsReversed());
}

TEST_F(TovAnimationTest, TheFirstPassBeginsAfterTheDelayOnTheMainQueue) {
  const Owned<TFakeAnimation> a = NewAnimation("a");
  // The animation counts as active from Start, before its first pass begins. The expectations
  // after 99 and after 1 more show the start appears only once the full 100 has passed.
  a->SetDelay(100);
  a->Start();
  EXPECT_TRUE(a->IsActive());
  Advance(99);
  EXPECT_EQ(Take(), "");
  Advance(1);
  EXPECT_EQ(Take(), "a:start");
  EXPECT_TRUE(a->IsActive());
  // With the default repeat count of 1, ending the only pass ends the run. The finish is journaled
  // and IsActive turns false.
  a->EndPass();
  EXPECT_EQ(Take(), "a:finish");
  EXPECT_FALSE(a->IsActive());
}

TEST_F(TovAnimationTest, ANegativeDelayStartsAtOnceInsteadOfWrappingAround) {
  const Owned<TFakeAnimation> a = NewAnimation("a");
  // A delay of -5 must act as 0, so one Advance is enough to see the start. If the value were read
  // as unsigned, it would become a huge wait and Take would find nothing.
  a->SetDelay(-5);
  a->Start();
  Advance();
  EXPECT_EQ(Take(), "a:start");
}

// Repeat counts 1 and 3 give that many passes, and -2 is treated as a single pass. Only the first
// pass waits for the delay of 50. Each later pass starts inside the EndPass of the one before, so
// no Advance is needed between passes.
TEST_F(TovAnimationTest, RepeatCountDecidesThePassesAndLaterPassesStartAtOnce) {
  const struct {
    int32_t repeatCount;
    int passes;
  } cases[] = {{1, 1}, {3, 3}, {-2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repeatCount);
    const Owned<TFakeAnimation> a = NewAnimation("a");
    a->SetRepeatCount(c.repeatCount);
    a->SetDelay(50);
    a->Start();
    Advance(50);
    for (int pass = 1; pass <= c.passes; ++pass) {
      EXPECT_EQ(Take(), "a:start") << "pass " << pass;
      a->EndPass();  // the next pass, if any, starts inside this call
      // RunCount counts passes ended so far: 1 after the first EndPass, 2 after the second, and so
      // on.
      EXPECT_EQ(a->RunCount(), pass);
    }
    EXPECT_EQ(Take(), "a:finish");
    EXPECT_FALSE(a->IsActive());
  }
}

// A repeat count of 0 means no limit. The first start comes from Advance, and each of the five
// EndPasses starts another, giving six starts. Stop journals stop before finish. It also counts
// the interrupted pass, so RunCount reaches 6 after only 5 EndPasses.
TEST_F(TovAnimationTest, RepeatCountZeroRepeatsUntilStop) {
  const Owned<TFakeAnimation> a = NewAnimation("a");
  a->SetRepeatCount(0);
  a->Start();
  Advance();
  for (int pass = 0; pass < 5; ++pass) a->EndPass();
  EXPECT_EQ(Take(), "a:start, a:start, a:start, a:start, a:start, a:start");
  a->Stop();
  EXPECT_EQ(Take(), "a:stop, a:finish");
  EXPECT_EQ(a->RunCount(), 6);
  EXPECT_TRUE(a->IsStopped());
}

// With AutoReverse, every second pass runs reversed. Repeat 3 ends on a forward pass. Repeat 2
// ends reversed, and the callback still sees it reversed. With AlwaysSetFinalValue, the final
// value is journaled before finish, and the callback then sees the direction forward again.
// Without AutoReverse, no pass is reversed.
TEST_F(TovAnimationTest, AutoReverseAlternatesAndTheFinalValueIsSetForward) {
  const struct {
    int32_t repeatCount;
    TovAnimationOptions options;
    const char* journal;
  } cases[] = {
      {3, {O::AutoReverse}, "a:start, a:start reversed, a:start, a:finish, forward"},
      {2, {O::AutoReverse}, "a:start, a:start reversed, a:finish, reversed"},
      {2,
       {O::AutoReverse, O::AlwaysSetFinalValue},
       "a:start, a:start reversed, a:final, a:finish, forward"},
      {2, {}, "a:start, a:start, a:finish, forward"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.journal);
    const Owned<TFakeAnimation> a = NewAnimation("a");
    a->SetRepeatCount(c.repeatCount);
    a->SetOptions(c.options);
    // The callback journals the direction as it stands at finish time, after any final value was
    // set.
    a->SetOnFinishCallback([&] { Journal.push_back(a->IsReversed() ? "reversed" : "forward"); });
    a->Start();
    Advance();
    for (int pass = 0; pass < c.repeatCount; ++pass) a->EndPass();
    EXPECT_EQ(Take(), c.journal);
  }
}

// Each pass ends inside its own start (EndsAtOnce). The next pass is not started on the same
// stack; it waits one AnimationTick. So the loop advances tick by tick until a million passes have
// run, and the finish callback fires only once.
TEST_F(TovAnimationTest, PassesEndingInsideTheirOwnStartNeverRecurse) {
  // A million passes as deep recursion would overflow the stack.
  const Owned<TFakeAnimation> a = Make<TFakeAnimation>(nullptr);
  a->EndsAtOnce = true;
  a->SetRepeatCount(1000000);
  int finished = 0;
  a->SetOnFinishCallback([&] { ++finished; });
  a->Start();
  // Each pass of no length waits a tick for the next.
  Advance();
  while (a->IsActive()) Advance(AnimationTick);
  EXPECT_EQ(a->RunCount(), 1000000);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(a->IsActive());
}

// Endless, or as good as (two billion passes of no length, queued one after
// the other, kept a loop that drains the main queue busy for minutes).
TEST_F(TovAnimationTest, ALongRunOfPassesEndingInsideTheirStartTakesOnePassATick) {
  // Broken, the first pass never returns: the watchdog ends the program then.
  const test::TWatchdog watchdog("a long run of passes that end at once", std::chrono::seconds(20));
  // The same is checked with no limit (0) and with the largest int32 count. Passes that end at
  // once must never make the queue busy forever.
  for (const int32_t repeatCount : {0, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(repeatCount);
    const Owned<TFakeAnimation> a = NewAnimation("a");
    a->EndsAtOnce = true;
    a->SetRepeatCount(repeatCount);
    a->Start();
    // A loop that runs whatever is due runs dry: the next pass waits a tick.
    EXPECT_TRUE(SettlesWithin(1000));
    // Only the first pass ran: the second waits a full tick.
    EXPECT_EQ(Take(), "a:start");
    EXPECT_EQ(a->RunCount(), 1);
    EXPECT_TRUE(a->IsActive());
    // One unit short of a tick runs nothing. The following 1 completes that tick, and two full
    // ticks follow, so three more starts appear and RunCount reaches 4.
    Advance(AnimationTick - 1);
    EXPECT_EQ(Take(), "");
    for (int round = 0; round < 3; ++round) {
      Advance(round == 0 ? 1 : AnimationTick);
      EXPECT_TRUE(SettlesWithin(1000));
    }
    EXPECT_EQ(Take(), "a:start, a:start, a:start");
    EXPECT_EQ(a->RunCount(), 4);
    // The waiting pass is withdrawn: no pass runs, so there is none to stop.
    a->Stop();
    // Withdrawing the waiting pass journals finish with no stop. RunCount still moves from 4 to 5,
    // and a further tick shows the withdrawn pass never runs.
    EXPECT_EQ(Take(), "a:finish");
    EXPECT_FALSE(a->IsActive());
    Advance(AnimationTick);
    Drain();
    EXPECT_EQ(Take(), "");
    EXPECT_EQ(a->RunCount(), 5);
    // Freed while a pass waits, it leaves nothing behind.
    Owned<TFakeAnimation> b = NewAnimation("b");
    // Resetting b while its next pass waits journals its finish. The later tick then finds no pass
    // of b to run.
    b->EndsAtOnce = true;
    b->SetRepeatCount(repeatCount);
    b->Start();
    EXPECT_TRUE(SettlesWithin(1000));
    b.reset();
    Advance(AnimationTick);
    Drain();
    EXPECT_EQ(Take(), "b:start, b:finish");
  }
}

// The run is stopped during its delay. Finish, callback and the owner's entry follow one another
// with no stop entry, and RunCount is 1.
TEST_F(TovAnimationTest, StopDuringTheDelayCancelsTheStartAndFinishesTheRun) {
  const Owned<TRecordingOwner> owner = Make<TRecordingOwner>("owner", &Journal);
  const Owned<TFakeAnimation> a = NewAnimation("a");
  a->SetOwner(owner.get());
  NoteCallback(*a);
  a->SetOptions({O::ReleaseAnimationOnFinish});
  a->SetDelay(100);
  a->Start();
  Take();
  a->Stop();
  EXPECT_EQ(Take(), "a:finish, a:callback, owner:3 a");  // no DoStop: no pass had begun
  EXPECT_EQ(a->RunCount(), 1);
  // ReleaseAnimationOnFinish put the animation in the pool. Exclude returns true because it was
  // there, and takes it out so that only the Owned frees it.
  EXPECT_TRUE(TovAutoreleasePool::Exclude(a.get()));  // the test owns it
  // Waiting the full delay shows the cancelled start never runs.
  Advance(100);
  EXPECT_EQ(Take(), "");
}

// Stop on an inactive animation does nothing. A second Start while pending keeps a single start,
// and Start while running does not restart the pass.
TEST_F(TovAnimationTest, StopAndStartOnlyActWhenTheyShould) {
  const Owned<TFakeAnimation> a = NewAnimation("a");
  a->Stop();  // not active: nothing
  EXPECT_EQ(Take(), "");
  a->SetDelay(10);
  a->Start();
  a->Start();  // pending: nothing changes
  Advance(10);
  EXPECT_EQ(Take(), "a:start");
  a->Start();  // running
  Advance(10);
  EXPECT_EQ(Take(), "");
  a->Stop();
  EXPECT_EQ(Take(), "a:stop, a:finish");
  // A new run counts from 0 again.
  a->SetRepeatCount(2);
  // After a stop, a new Start clears IsStopped and resets RunCount to 0. Two EndPasses then give
  // two starts and one finish.
  a->Start();
  Advance(10);
  EXPECT_EQ(a->RunCount(), 0);
  EXPECT_FALSE(a->IsStopped());
  a->EndPass();
  a->EndPass();
  EXPECT_EQ(Take(), "a:start, a:start, a:finish");
}

// With the global executor swapped out, Start raises and the animation stays inactive. A fresh
// executor is put back afterwards for the rest of the fixture.
TEST_F(TovAnimationTest, WithoutTheExecutorStartRaises) {
  const Owned<TFakeAnimation> a = NewAnimation("a");
  const Owned<TovAsyncExecutor> executor = ExchangeGlobalAsyncExecutor(nullptr);
  EXPECT_THROW(a->Start(), EovException);
  EXPECT_FALSE(a->IsActive());
  ExchangeGlobalAsyncExecutor(Make<TovAsyncExecutor>());
}

// --- Finish and release ---------------------------------------------------------

TEST_F(TovAnimationTest, FinishSetsTheValueThenCallsBackThenTellsTheOwner) {
  // On finish the order is: the final value is written to its target, then finish is journaled,
  // then the callback runs, then the owner's entry follows. The control's Value ends as 7.
  const Owned<TAnimatedControl> control = Make<TAnimatedControl>();
  const Owned<TRecordingOwner> owner = Make<TRecordingOwner>("owner", &Journal);
  const Owned<TFakeAnimation> a = NewAnimation("a", control.get());
  a->SetOwner(owner.get());
  a->FinalValueTarget = &control->Value;
  a->FinalValue = 7;
  a->SetOptions({O::AlwaysSetFinalValue});
  NoteCallback(*a);
  a->Start();
  Advance();
  Take();
  a->EndPass();
  EXPECT_EQ(Take(), "a:final, a:finish, a:callback, owner:3 a");
  EXPECT_EQ(control->Value, 7);
}

// With no option, nothing is handed to the pool. The animation option hands over the animation,
// and the control option hands over the control. With both options set, only the control goes,
// because freeing it also frees the animation filed with it.
TEST_F(TovAnimationTest, ReleaseOptionsHandTheAnimationOrOnlyTheControlToThePool) {
  const struct {
    TovAnimationOptions options;
    bool animationReleased;
    bool controlReleased;
  } cases[] = {
      {{}, false, false},
      {{O::ReleaseAnimationOnFinish}, true, false},
      {{O::ReleaseControlOnFinish}, false, true},
      {{O::ReleaseAnimationOnFinish, O::ReleaseControlOnFinish}, false, true},
  };
  for (const auto& c : cases) {
    bool controlFreed = false;
    TAnimatedControl* const control = Make<TAnimatedControl>(&controlFreed).release();
    // Filed with the control, so that freeing the control frees the animation.
    Owned<TFakeAnimation> made = NewAnimation("a", control);
    bool animationFreed = false;
    made->FreedFlag = &animationFreed;
    // Add returns the animation it was given, now held by the control's Animations.
    TovAnimation* const a = control->Animations->Add(made.release());
    a->SetOptions(c.options);
    a->Start();
    Advance();
    a->Stop();
    EXPECT_EQ(TovAutoreleasePool::Contains(a), c.animationReleased);
    EXPECT_EQ(TovAutoreleasePool::Contains(control), c.controlReleased);
    Drain();
    EXPECT_EQ(controlFreed, c.controlReleased);
    // The animation is freed when either it or its control was released, since the control frees
    // its animations.
    EXPECT_EQ(animationFreed, c.animationReleased || c.controlReleased);
    // If the control was not released, freeing it here also frees the animation filed with it.
    if (!controlFreed) Free(control);
  }
}

// The callback frees the animation. The owner's entry 2 comes from its destruction, and no owner
// entry 3 follows. The empty main queue shows the release option queued nothing for the freed
// object.
TEST_F(TovAnimationTest, AFinishCallbackThatFreesTheAnimationEndsTheFinish) {
  const Owned<TRecordingOwner> owner = Make<TRecordingOwner>("owner", &Journal);
  TFakeAnimation* const a = NewAnimation("a").release();
  a->SetOwner(owner.get());
  a->SetOptions({O::ReleaseAnimationOnFinish});
  a->SetOnFinishCallback([a] { Free(a); });
  a->Start();
  Advance();
  Take();
  a->EndPass();
  // Its destruction left the owner; nothing after the callback touched it.
  EXPECT_EQ(Take(), "a:finish, owner:2 a");
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

TEST_F(TovAnimationTest, AFinishCallbackThatStartsTheAnimationAgainLeavesTheNewRunGoing) {
  // The new run is the newest request: the finish that started it neither
  // tells the owner of a run that goes on nor hands anything to the pool;
  // the new run does both when it ends.
  const struct {
    const char* name;
    TovAnimationOptions options;
  } cases[] = {
      {"released on finish", {O::ReleaseAnimationOnFinish}},
      {"its control released on finish", {O::ReleaseControlOnFinish}},
      {"kept", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool controlFreed = false;
    TAnimatedControl* const control = Make<TAnimatedControl>(&controlFreed).release();
    const Owned<TRecordingOwner> owner = Make<TRecordingOwner>("owner", &Journal);
    TFakeAnimation* const a = NewAnimation("a", control).release();
    bool animationFreed = false;
    a->FreedFlag = &animationFreed;
    a->SetOwner(owner.get());
    a->SetOptions(c.options);
    int finishes = 0;
    // Only the first finish restarts the run, so the second run's finish ends it for good.
    a->SetOnFinishCallback([&] {
      if (finishes++ == 0) a->Start();
    });
    a->Start();
    Advance();
    Take();
    // The first finish journals only finish: the restarted run stays active, and neither the
    // animation nor the control goes to the pool.
    a->EndPass();
    EXPECT_EQ(Take(), "a:finish");
    EXPECT_TRUE(a->IsActive());
    EXPECT_FALSE(TovAutoreleasePool::Contains(a));
    EXPECT_FALSE(TovAutoreleasePool::Contains(control));
    Advance();
    Take();
    // The second run's finish tells the owner, and Drain then frees whatever the option names.
    a->EndPass();
    EXPECT_EQ(Take(), "a:finish, owner:3 a");
    Drain();
    EXPECT_EQ(animationFreed, c.options.Contains(O::ReleaseAnimationOnFinish));
    EXPECT_EQ(controlFreed, c.options.Contains(O::ReleaseControlOnFinish));
    // Whatever no option released is freed here, so each case leaves nothing behind.
    if (!animationFreed) Free(a);
    if (!controlFreed) Free(control);
  }
}

TEST_F(TovAnimationTest, FreeingAnAnimationWithAPendingStartCancelsIt) {
  // A concrete animation may answer IsActive for its running pass only; the
  // pending start must still be withdrawn, or it runs on a freed object.
  class TRunningOnly : public TFakeAnimation {
   public:
    using TFakeAnimation::TFakeAnimation;
    bool IsActive() const override { return Running; }
  };
  Owned<TRunningOnly> a = Make<TRunningOnly>(nullptr, &Journal);
  a->SetName("a");
  a->SetDelay(10);
  a->Start();
  // Destroying the object while its start is pending journals finish, as a stop during the delay
  // does. After the full delay, no start runs and the main queue is empty.
  a.reset();
  EXPECT_EQ(Take(), "a:finish");  // a stop during the delay
  Advance(10);
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(TMainQueue::Count(), 0u);
}

TEST_F(TovAnimationTest, ASecondStartOfAnAnimationThatCountsOnlyItsPassChangesNothing) {
  // Its `IsActive` does not count the pending start: a second start must not
  // take the place of the first, which its destruction could then not cancel.
  class TRunningOnly : public TFakeAnimation {
   public:
    using TFakeAnimation::TFakeAnimation;
    bool IsActive() const override { return Running; }
  };
  Owned<TRunningOnly> a = Make<TRunningOnly>(nullptr, &Journal);
  a->SetName("a");
  a->SetDelay(10);
  a->Start();
  a->Start();
  a.reset();
  EXPECT_EQ(Take(), "a:finish");
  // The executor's clock is moved and its tasks run directly. Any start it still held would land
  // on the main queue, which stays empty.
  FExecutor->Clock += 10;
  FExecutor->ProcessTasks();
  EXPECT_EQ(TMainQueue::Count(), 0u);
  Drain();
  EXPECT_EQ(Take(), "");
}

// For each release option, destroying a running animation journals stop, finish and callback. It
// queues nothing and hands nothing to the pool, so the control is never freed.
TEST_F(TovAnimationTest, StoppedByItsDestructionItReleasesNothing) {
  bool controlFreed = false;
  const Owned<TAnimatedControl> control = Make<TAnimatedControl>(&controlFreed);
  for (const TovAnimationOptions options : {TovAnimationOptions{O::ReleaseAnimationOnFinish},
                                            TovAnimationOptions{O::ReleaseControlOnFinish}}) {
    Owned<TFakeAnimation> a = NewAnimation("a", control.get());
    a->SetOptions(options);
    NoteCallback(*a);
    a->Start();
    Advance();
    Take();
    a.reset();
    EXPECT_EQ(Take(), "a:stop, a:finish, a:callback");
    EXPECT_FALSE(TovAutoreleasePool::Contains(control.get()));
    EXPECT_EQ(TMainQueue::Count(), 0u);
  }
  EXPECT_FALSE(controlFreed);
}

// ReleaseAnimationOnFinish put the animation in the pool at its stop. Destroying it by hand anyway
// logs exactly one warning naming its class, and the later Drain does not free it a second time.
TEST_F(TovAnimationTest, DestroyingAnAnimationWaitingInThePoolWarnsAndFreesItOnce) {
  TRegisteredService<TFakeLogService> log;
  Owned<TFakeAnimation> a = NewAnimation("a");
  a->SetOptions({O::ReleaseAnimationOnFinish});
  a->Start();
  a->Stop();
  ASSERT_TRUE(TovAutoreleasePool::Contains(a.get()));
  a.reset();
  Drain();  // the queued free finds nothing
  ASSERT_EQ(log->Lines.size(), 1u);
  EXPECT_EQ(log->Lines[0].Level, TovLogLevel::Warning);
  EXPECT_EQ(log->Lines[0].Text,
            "You are destroying an animation that is marked for autodeletion! Reset the "
            "ReleaseAnimationOnFinish option or don't manually destroy the animation. "
            "(TFakeAnimation)");
}

// --- Owner and name -------------------------------------------------------------

TEST_F(TovAnimationTest, OwnerAndNameChangesTellTheOwners) {
  // Setting the same owner twice tells it only once. A new owner means the old one gets entry 2
  // and the new one entry 1.
  const Owned<TRecordingOwner> first = Make<TRecordingOwner>("first", &Journal);
  const Owned<TRecordingOwner> second = Make<TRecordingOwner>("second", &Journal);
  Owned<TFakeAnimation> a = NewAnimation("a");
  a->SetOwner(first.get());
  a->SetOwner(first.get());
  EXPECT_EQ(Take(), "first:1 a");
  a->SetOwner(second.get());
  EXPECT_EQ(Take(), "first:2 a, second:1 a");
  a->SetName("b");
  // A rename is told as leaving (2) under the old name and joining (1) under the new one, and
  // repeating the same name is silent. Destruction then leaves under the current name.
  a->SetName("b");
  EXPECT_EQ(Take(), "second:2 a, second:1 b");
  a.reset();
  EXPECT_EQ(Take(), "second:2 b");
}

// --- The unit -------------------------------------------------------------------

TEST(AnimationUnit, StartsTheGlobalExecutorAndStopsIt) {
  // The outside executor is swapped out so the unit scope creates its own. Inside the scope, a
  // start delayed by 5 reaches the journal through the real main queue. After the scope ends, the
  // global executor is null again.
  const Owned<TovAsyncExecutor> outside = ExchangeGlobalAsyncExecutor(nullptr);
  const TUnitEntry units[] = {MainQueueUnit, AnimationUnit};
  std::vector<std::string> journal;
  {
    TUnitsScope scope(units);
    ASSERT_NE(GlobalAsyncExecutor(), nullptr);
    const Owned<TFakeAnimation> a = Make<TFakeAnimation>(nullptr, &journal);
    a->SetName("a");
    a->SetDelay(5);
    a->Start();
    EXPECT_TRUE(test::PumpUntil([&] { return !journal.empty(); }));
    EXPECT_EQ(journal, std::vector<std::string>{"a:start"});
    a->Stop();
  }
  EXPECT_EQ(GlobalAsyncExecutor(), nullptr);
}

// --- Rotation parameters --------------------------------------------------------

TEST(RotationAnimationParams, NormaliseTheAnglesAndTellTheTurn) {
  // Angles are normalised to [0, 360), and a sweep of 360 or more either way is a full turn. For
  // example, -90 gives 270, and 270+720 wraps to 270 again; this is a full turn and clockwise.
  // Start 10 with sweep -45 ends at 325, counterclockwise. A sweep of 0 counts as clockwise.
  // 350+20 wraps to 10.
  const struct {
    float start, sweep;
    float startAngle, finishAngle;
    bool fullTurn, clockwise;
  } cases[] = {
      {-90, 720, 270, 270, true, true},
      {10, -45, 10, 325, false, false},
      {0, 0, 0, 0, false, true},
      {350, 20, 350, 10, false, true},
      {720, -360, 0, 0, true, false},
      {45, 360.00005f, 45, 45.00006f, true, true},
      {-0.00005f, 90, 0, 90, false, true},
      {1e30f, 0, NormalizeAnimationAngle(1e30f), NormalizeAnimationAngle(1e30f), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.sweep));
    const TovRotationAnimationParams params = RotationAnimationParams(c.start, c.sweep);
    EXPECT_FLOAT_EQ(params.StartAngle, c.startAngle);
    EXPECT_FLOAT_EQ(params.FinishAngle, c.finishAngle);
    EXPECT_EQ(params.IsFullTurn, c.fullTurn);
    EXPECT_EQ(params.IsClockwise, c.clockwise);
    EXPECT_GE(params.StartAngle, 0);
    EXPECT_LT(params.StartAngle, 360);
  }
}

// Remainders within about 1e-4 of 0 or of a whole turn snap to 0, so 359.99994 and 0.00005 give 0.
// 359.9998 is kept, -359.9998 gives 0.0002, and -90 gives 270.
TEST(NormalizeAnimationAngle, ARemainderNearAWholeTurnEitherWayIsZero) {
  const struct {
    float angle, normalized;
  } cases[] = {
      {359.99994f, 0},        {-359.99994f, 0},      {719.99994f, 0}, {0.00005f, 0}, {-0.00005f, 0},
      {359.9998f, 359.9998f}, {-359.9998f, 0.0002f}, {360, 0},        {-90, 270},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(NormalizeAnimationAngle(c.angle), c.normalized, 5e-5) << c.angle;
}

// Infinity and NaN normalise to NaN without raising. A start of 10 with an infinite sweep keeps 10
// as its start, gets a NaN finish, and is neither a full turn nor counterclockwise.
TEST(RotationAnimationParams, NonFiniteAnglesGiveNaNWithoutFailing) {
  const float infinity = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(NormalizeAnimationAngle(infinity)));
  EXPECT_TRUE(std::isnan(NormalizeAnimationAngle(nan)));
  const TovRotationAnimationParams params = RotationAnimationParams(10, infinity);
  EXPECT_FLOAT_EQ(params.StartAngle, 10);
  EXPECT_TRUE(std::isnan(params.FinishAngle));
  EXPECT_FALSE(params.IsFullTurn);
  EXPECT_TRUE(params.IsClockwise);
}

}  // namespace
}  // namespace ovr
