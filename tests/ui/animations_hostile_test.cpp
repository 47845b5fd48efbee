// Animations, groups and the manager under hostile handlers: a small random
// structure whose every call out (a pass's start and stop, the final value,
// the finish, the finish callback, an outside owner's messages) takes a
// random action from a table: free the sender or another animation, free a
// group, the manager or its contents, free either control (the animations of
// a control live in its manager, in groups or without owner), add, remove,
// clear, start, stop, rename, end a pass, walk the manager, move between
// owners. Any sanitizer report, abort or hang fails; the failing seed is
// printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/types_autorelease_pool.h"
#include "tests/support/hostile_runs.h"
#include "tests/support/watchdog.h"
#include "tests/ui/animation_fixture.h"
#include "ui/animations.h"

namespace ovr {
namespace {

using fakes::TFakeAnimation;
using fakes::TFakeLogService;
using fakes::TRegisteredService;
using test::THostileRandom;
using O = TovAnimationOption;

using TovAnimationTest = test::TAnimationTest;

class TWorld;

/// A concrete animation that calls out at each of its steps.
class THostileAnimation : public TFakeAnimation {
 public:
  THostileAnimation(TWorld* world, TComponent* control);
  ~THostileAnimation() override;
  void BeforeDestruction() noexcept override;

 protected:
  void DoStart() override;
  void DoStop() override;
  void SetFinalValue() override;
  void DoFinish() override;

 private:
  TWorld* FWorld;
};

/// A group that calls out when it sets its final value and finishes.
class THostileGroup : public TovAnimationGroup {
 public:
  explicit THostileGroup(TWorld* world);
  ~THostileGroup() override;
  void BeforeDestruction() noexcept override;

 protected:
  void SetFinalValue() override;
  void DoFinish() override;

 private:
  TWorld* FWorld;
};

/// A control that tells the world when it is gone, whoever frees it (the
/// world, or the autorelease pool that an animation handed it to).
class THostileControl : public test::TAnimatedControl {
 public:
  explicit THostileControl(TWorld* world) : FWorld(world) {}
  ~THostileControl() override;

 private:
  TWorld* FWorld;
};

/// An owner outside the framework: its owner messages call out.
class THostileOwner : public TObject, public TovMessageReceiver {
 public:
  explicit THostileOwner(TWorld* world) : FWorld(world) {}
  void Dispatch(TovMessageRef message) override;

 private:
  TWorld* FWorld;
};

/// One sequence's objects, and the actions handlers take on them.
class TWorld {
 public:
  TWorld(uint64_t seed, test::TFrozenClockExecutor& executor) : Random(seed), FExecutor(executor) {}

  /// Every animation made and not yet freed.
  std::vector<TovAnimation*> Live;
  /// The ones not yet in their destruction: what may still be freed.
  std::vector<TovAnimation*> Freeable;
  std::vector<THostileGroup*> Groups;  ///< live groups, a subset of `Live`
  /// The control whose manager the world files in, and another one: both
  /// animated. Null once freed.
  THostileControl* Control = nullptr;
  THostileControl* Second = nullptr;
  Owned<THostileOwner> Outside;
  THostileRandom Random;
  /// Handler actions left; none once the sequence winds down.
  int Budget = 0;
  int Depth = 0;

  void Forget(TovAnimation* animation) {
    std::erase(Live, animation);
    std::erase(Freeable, animation);
    std::erase_if(Groups, [&](const TovAnimation* group) { return group == animation; });
  }
  void Dying(TovAnimation* animation) { std::erase(Freeable, animation); }
  void ControlGone(const THostileControl* control) {
    if (Control == control) Control = nullptr;
    if (Second == control) Second = nullptr;
  }
  /// Frees a control; one waiting in the pool is taken back first.
  static void FreeControl(THostileControl* control) {
    if (!control) return;
    TovAutoreleasePool::Exclude(control);
    Free(control);
  }

  TovAnimation* NewAnimation();
  THostileGroup* NewGroup();

  void Build();
  /// A call out from `sender` (null: an outside step).
  void Act(TovAnimation* sender);
  /// One outside step: what a program or the platform does between events.
  void Step();
  /// Frees everything, handlers still acting while their budget lasts.
  void TearDown();
  /// Runs what is due now; false when it never runs dry.
  bool Settle() {
    for (int round = 0; round < 10000; ++round) {
      FExecutor.ProcessTasks();
      if (!TMainQueue::Process()) return true;
    }
    return false;
  }

 private:
  TovAnimation* AnyLive() { return Live.empty() ? nullptr : Live[Random.Below(Live.size())]; }
  TovAnimation* AnyFreeable() {
    return Freeable.empty() ? nullptr : Freeable[Random.Below(Freeable.size())];
  }
  THostileGroup* AnyGroup() {
    return Groups.empty() ? nullptr : Groups[Random.Below(Groups.size())];
  }
  TovAnimationManager* Manager() { return Control ? Control->Animations.get() : nullptr; }
  /// Frees an animation; one waiting in the pool is taken back first.
  static void FreeAnimation(TovAnimation* animation) {
    TovAutoreleasePool::Exclude(animation);
    Free(animation);
  }
  void Move(TovAnimation* animation);
  void Walk();
  void DoAction(TovAnimation* sender);

  test::TFrozenClockExecutor& FExecutor;
};

// --- The hostile classes ------------------------------------------------------

THostileAnimation::THostileAnimation(TWorld* world, TComponent* control)
    : TFakeAnimation(control), FWorld(world) {
  world->Live.push_back(this);
  world->Freeable.push_back(this);
}
THostileAnimation::~THostileAnimation() {
  FWorld->Forget(this);
}
void THostileAnimation::BeforeDestruction() noexcept {
  FWorld->Dying(this);
  TFakeAnimation::BeforeDestruction();
}
void THostileAnimation::DoStart() {
  const TLivenessGuard alive(FLiveness);
  FWorld->Act(this);
  if (alive.Alive()) TFakeAnimation::DoStart();
}
void THostileAnimation::DoStop() {
  TFakeAnimation::DoStop();
  FWorld->Act(this);
}
void THostileAnimation::SetFinalValue() {
  FWorld->Act(this);
}
void THostileAnimation::DoFinish() {
  FWorld->Act(this);
}

THostileGroup::THostileGroup(TWorld* world) : TovAnimationGroup(nullptr), FWorld(world) {
  world->Live.push_back(this);
  world->Freeable.push_back(this);
  world->Groups.push_back(this);
}
THostileGroup::~THostileGroup() {
  FWorld->Forget(this);
}
void THostileGroup::BeforeDestruction() noexcept {
  FWorld->Dying(this);
  TovAnimationGroup::BeforeDestruction();
}
void THostileGroup::SetFinalValue() {
  FWorld->Act(this);
}
void THostileGroup::DoFinish() {
  FWorld->Act(this);
}

THostileControl::~THostileControl() {
  FWorld->ControlGone(this);
}

void THostileOwner::Dispatch(TovMessageRef) {
  FWorld->Act(nullptr);
}

// --- The world ----------------------------------------------------------------

const char* const kNames[] = {"a", "b", "c", "A"};

TovAnimation* TWorld::NewAnimation() {
  TComponent* const controls[] = {nullptr, Control, Second};
  THostileAnimation* const animation =
      Make<THostileAnimation>(this, controls[Random.Below(std::size(controls))]).release();
  animation->EndsAtOnce = Random.Chance(0.3);
  // The longest run never ends within a sequence, passes of no length included.
  const int32_t repeats[] = {0, 1, 1, 2, 3, -1, std::numeric_limits<int32_t>::max()};
  animation->SetRepeatCount(repeats[Random.Below(std::size(repeats))]);
  const int32_t delays[] = {0, 0, 5, AnimationTick};
  animation->SetDelay(delays[Random.Below(std::size(delays))]);
  TovAnimationOptions options;
  for (const O option : {O::AlwaysSetFinalValue, O::AutoReverse, O::ReleaseAnimationOnFinish,
                         O::ReleaseControlOnFinish})
    if (Random.Chance(0.25)) options.Include(option);
  animation->SetOptions(options);
  animation->SetRunOrder(Random.Chance(0.3) ? TovAnimationRunOrder::AfterPrevious
                                            : TovAnimationRunOrder::Immediately);
  animation->SetName(kNames[Random.Below(std::size(kNames))]);
  animation->SetOnFinishCallback([this, animation] { Act(animation); });
  return animation;
}

THostileGroup* TWorld::NewGroup() {
  THostileGroup* const group = Make<THostileGroup>(this).release();
  const int32_t repeats[] = {0, 1, 1, 2};
  group->SetRepeatCount(repeats[Random.Below(std::size(repeats))]);
  if (Random.Chance(0.3)) group->SetDelay(5);
  if (Random.Chance(0.3)) group->SetOptions({O::ReleaseAnimationOnFinish});
  group->SetOnFinishCallback([this, group] { Act(group); });
  return group;
}

void TWorld::Build() {
  Control = Make<THostileControl>(this).release();
  Second = Make<THostileControl>(this).release();
  Outside = Make<THostileOwner>(this);
  const size_t groups = Random.Below(4);
  for (size_t i = 0; i < groups; ++i) {
    THostileGroup* const group = NewGroup();
    const size_t place = Random.Below(3);
    if (place == 0) {
      Manager()->Add(group);
    } else if (place == 1 && Groups.size() > 1) {
      Groups[Random.Below(Groups.size() - 1)]->Add(group);
    }
  }
  const size_t animations = 2 + Random.Below(6);
  for (size_t i = 0; i < animations; ++i) Move(NewAnimation());
  Budget = 150;
}

void TWorld::Move(TovAnimation* animation) {
  switch (Random.Below(5)) {
    case 0:
    case 1:
      if (THostileGroup* group = AnyGroup()) {
        group->Add(animation);
        return;
      }
      [[fallthrough]];
    case 2:
      if (TovAnimationManager* manager = Manager()) manager->Add(animation);
      return;
    case 3:
      animation->SetOwner(Outside.get());
      return;
    default:
      animation->SetOwner(nullptr);
  }
}

void TWorld::Walk() {
  TovAnimationManager* const manager = Manager();
  if (!manager) return;
  for (TovAnimation* animation : *manager) {
    if (std::find(Live.begin(), Live.end(), animation) == Live.end()) {
      ADD_FAILURE() << "the walk handed out an animation that is gone";
      return;
    }
    switch (Random.Below(3)) {
      case 0:
        animation->Stop();
        break;
      case 1:
        Act(animation);
        break;
      default:
        break;
    }
  }
}

void TWorld::Act(TovAnimation* sender) {
  if (Budget <= 0 || Depth >= 8) return;
  --Budget;
  ++Depth;
  try {
    DoAction(sender);
  } catch (const Exception&) {
    // A refused change; the handler goes on.
  }
  --Depth;
}

void TWorld::DoAction(TovAnimation* sender) {
  switch (Random.Below(22)) {
    case 0:  // free the sender
      if (sender && std::find(Freeable.begin(), Freeable.end(), sender) != Freeable.end())
        FreeAnimation(sender);
      break;
    case 1:  // free another animation
      if (TovAnimation* other = AnyFreeable()) FreeAnimation(other);
      break;
    case 2:  // free a group
      if (THostileGroup* group = AnyGroup();
          group && std::find(Freeable.begin(), Freeable.end(), group) != Freeable.end())
        FreeAnimation(group);
      break;
    case 3:  // the manager's contents
      if (TovAnimationManager* manager = Manager()) manager->Clear();
      break;
    case 4:  // the manager, taken out of its control first so nobody frees it twice
      if (Control && Control->Animations) Control->Animations.reset();
      break;
    case 5:  // the control, and its manager with it
      FreeControl(Control);
      break;
    case 17:  // the other control, whose animations live elsewhere
      FreeControl(Second);
      break;
    case 6:  // add
      Move(Random.Chance(0.25) ? NewGroup() : NewAnimation());
      break;
    case 7:  // move
      if (TovAnimation* animation = AnyLive()) Move(animation);
      break;
    case 8:  // remove from a group
      if (THostileGroup* group = AnyGroup(); group && !group->NestedAnimations().empty()) {
        const auto& nested = group->NestedAnimations();
        if (Random.Chance(0.5))
          group->Remove(nested[Random.Below(nested.size())]);
        else
          group->Remove(kNames[Random.Below(std::size(kNames))]);
      }
      break;
    case 9:  // remove from the manager
      if (TovAnimationManager* manager = Manager()) {
        if (Random.Chance(0.5)) {
          const std::vector<TovAnimation*> filed = manager->GetAllAnimations();
          if (!filed.empty()) manager->Remove(filed[Random.Below(filed.size())]);
        } else {
          manager->Remove(kNames[Random.Below(std::size(kNames))]);
        }
      }
      break;
    case 10:  // start
      if (TovAnimation* animation = AnyLive()) animation->Start();
      break;
    case 11:  // stop
      if (TovAnimation* animation = AnyLive()) animation->Stop();
      break;
    case 12:  // rename
      if (TovAnimation* animation = AnyLive())
        animation->SetName(kNames[Random.Below(std::size(kNames))]);
      break;
    case 13:  // the platform ends a running pass
      if (auto* animation = dynamic_cast<THostileAnimation*>(AnyLive());
          animation && animation->Running)
        animation->EndPass();
      break;
    case 14:
      Walk();
      break;
    case 15:
      if (TovAnimationManager* manager = Manager()) manager->CancelAll();
      break;
    case 16:  // the sender again: stop or start it from inside its own step
      if (sender && std::find(Live.begin(), Live.end(), sender) != Live.end()) {
        if (Random.Chance(0.5))
          sender->Stop();
        else
          sender->Start();
      }
      break;
    default:  // nothing
      break;
  }
}

void TWorld::Step() {
  if (Control && !Control->Animations) Control->Animations = Make<TovAnimationManager>(Control);
  try {
    switch (Random.Below(8)) {
      case 0:
        if (TovAnimation* animation = AnyLive()) animation->Start();
        break;
      case 1:
        if (TovAnimation* animation = AnyLive()) animation->Stop();
        break;
      case 2:
        if (auto* animation = dynamic_cast<THostileAnimation*>(AnyLive());
            animation && animation->Running)
          animation->EndPass();
        break;
      case 3: {
        const uint64_t moves[] = {1, 5, AnimationTick};
        FExecutor.Clock += moves[Random.Below(std::size(moves))];
        EXPECT_TRUE(Settle()) << "work keeps coming due";
        break;
      }
      case 4:
        EXPECT_TRUE(Settle()) << "work keeps coming due";
        break;
      case 5:
        DoAction(nullptr);
        break;
      case 6:
        Walk();
        break;
      default:
        TMainQueue::Process();
        break;
    }
  } catch (const Exception&) {
    // A refused change.
  }
}

void TWorld::TearDown() {
  Budget = std::min(Budget, 30);
  for (int round = 0; round < 50 && (Control || Second || !Live.empty()); ++round) {
    FExecutor.Clock += AnimationTick;
    EXPECT_TRUE(Settle()) << "work keeps coming due";
    std::vector<TovAnimation*> top;
    for (TovAnimation* animation : Freeable)
      if (!animation->Owner() || animation->Owner() == Outside.get()) top.push_back(animation);
    for (TovAnimation* animation : top) {
      const bool stillTop =
          std::find(Freeable.begin(), Freeable.end(), animation) != Freeable.end() &&
          (!animation->Owner() || animation->Owner() == Outside.get());
      if (stillTop) FreeAnimation(animation);
    }
    FreeControl(Control);
    FreeControl(Second);
    if (round == 40) Budget = 0;
  }
  EXPECT_TRUE(Settle()) << "work keeps coming due";
  for (const TovAnimation* animation : Live)
    ADD_FAILURE() << "never freed: " << animation->ClassName() << ", owner "
                  << (animation->Owner() ? animation->Owner()->ClassName() : "none")
                  << (TovAutoreleasePool::Contains(animation) ? ", in the pool" : "")
                  << (std::find(Freeable.begin(), Freeable.end(), animation) == Freeable.end()
                          ? ", in its destruction"
                          : "");
  // Nothing of a freed animation may wait anywhere.
  EXPECT_EQ(TMainQueue::Count(), 0u);
  EXPECT_EQ(FExecutor.ProcessTasks(), TovAsyncExecutor::INFINITE);
  Outside.reset();
}

TEST_F(TovAnimationTest, HostileHandlersNeverReachFreedMemoryNorHang) {
  TRegisteredService<TFakeLogService> log;  // warnings of freed pooled animations
  test::RunHostileSequences("animations", 300, [&](uint64_t seed) {
    const test::TWatchdog watchdog("hostile animations, seed " + std::to_string(seed),
                                   std::chrono::seconds(60));
    TWorld world(seed, *FExecutor);
    world.Build();
    const size_t steps = 20 + world.Random.Below(40);
    for (size_t step = 0; step < steps && !::testing::Test::HasFailure(); ++step) world.Step();
    world.TearDown();
    log->Lines.clear();
  });
}

}  // namespace
}  // namespace ovr
