#include "ui/animations.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/types_autorelease_pool.h"

namespace ovr {

namespace {

constinit TovAsyncExecutor* gExecutor = nullptr;  ///< owned from start-up to shut-down

// Every animation by its control, so that a control that goes reaches also
// the animations its manager does not hold. Keyed by address, which no
// outside text chooses; each animation keeps its place in its control's list,
// which it leaves at once however many the control has.
using TAnimationsByControl = std::unordered_map<const TComponent*, std::list<TovAnimation*>>;

TAnimationsByControl& AnimationsByControl() {
  static TAnimationsByControl animations;
  return animations;
}

// Clears the pass-loop mark when a pass raises, unless the pass freed the animation.
class TPassLoopScope {
 public:
  TPassLoopScope(bool& inLoop, const TLivenessGuard& alive) noexcept
      : FInLoop(inLoop), FAlive(alive) {
    FInLoop = true;
  }
  ~TPassLoopScope() {
    if (FAlive.Alive()) FInLoop = false;
  }
  TPassLoopScope(const TPassLoopScope&) = delete;
  TPassLoopScope& operator=(const TPassLoopScope&) = delete;

 private:
  bool& FInLoop;
  const TLivenessGuard& FAlive;
};

}  // namespace

// --- Start and stop ------------------------------------------------------------

TovAnimation::TovAnimation(TComponent* control)
    : FControl(control), FName(TGUID::NewGuid().ToString()) {
  if (!FControl) return;
  // Made in the control's teardown, perhaps after its animations were told it
  // goes: nothing would tell this one, so it counts the control gone now.
  if (FControl->ComponentState().Contains(TComponentStateFlag::Destroying)) {
    FControl = nullptr;
    FControlGone = true;
    return;
  }
  std::list<TovAnimation*>& animations = AnimationsByControl()[FControl];
  FAmongControls = animations.insert(animations.end(), this);
}

TovAnimation::~TovAnimation() {
  if (!FControl) return;
  TAnimationsByControl& byControl = AnimationsByControl();
  const auto entry = byControl.find(FControl);
  if (entry == byControl.end()) return;
  entry->second.erase(FAmongControls);
  if (entry->second.empty()) byControl.erase(entry);
}

bool TovAnimation::IsActive() const {
  return FPassQueued || (gExecutor && gExecutor->Contain(FDelayedTaskId));
}

void TovAnimation::Start() {
  // Started in its destruction, after its pending start was cancelled, the
  // animation would leave a start in the executor that runs on freed memory.
  // A concrete `IsActive` may not count a waiting start or pass; a second
  // start would take the place of the first, which no cancel then reaches.
  if (FDestroying || TovAnimation::IsActive()) return;
  // An override of `IsActive` is user code, which may free the animation.
  {
    const TLivenessGuard alive(FLiveness);
    const bool active = IsActive();
    if (!alive.Alive() || active) return;
  }
  if (!gExecutor) throw EovException(SAnimationExecutorMissing);
  ++FStarts;
  FIsStopped = false;
  FIsReversed = false;
  FRunCount = 0;
  FNextPassDue = false;
  FRunTookTime = FDelay > 0;
  // The executor takes an unsigned delay: a negative one would wait about 49 days.
  const uint32_t delay = static_cast<uint32_t>(std::max<int32_t>(FDelay, 0));
  // Safe to hand over `this`: destruction always cancels the pending start.
  FDelayedTaskId = gExecutor->Execute(delay, [this] { DelayedStart(); });
  FIsRunning = true;
}

void TovAnimation::DelayedStart() {
  // Inside its task the start (or paced pass) still counts as pending;
  // forgotten first, so that a group that starts nothing sees itself
  // inactive and ends its pass.
  FDelayedTaskId = TGUID();
  RunPass();
}

void TovAnimation::Stop() {
  const TLivenessGuard alive(FLiveness);
  // An override of `IsActive` is user code, which may free the animation.
  const bool active = IsActive();
  if (!alive.Alive() || !active) return;
  // `DoStop` is user code: a platform that ends the pass synchronously
  // finishes the run inside it, and a group's nested callbacks may start the
  // group anew. Either is newer than this stop, which then ends nothing more.
  const uint32_t run = FStarts;
  const uint32_t finishes = FFinishes;
  FIsStopped = true;
  if (!CancelPendingStart()) {
    DoStop();
    if (!alive.Alive() || FStarts != run || FFinishes != finishes) return;
  }
  EndPass(false);
}

bool TovAnimation::CancelPendingStart() {
  const TGUID id = FDelayedTaskId;
  FDelayedTaskId = TGUID();
  // Both may wait at once: a concrete animation that does not count its
  // starting pass as active can be started again from inside its `DoStart`.
  // Each is withdrawn, or it would run on a freed animation.
  const bool cancelled = gExecutor && !id.IsEmpty() && gExecutor->Cancel(id);
  if (std::exchange(FPassQueued, false)) {
    // A queued pass has not begun either: there is no pass to stop.
    TMainQueue::RemoveQueued(&FPassQueued);
    return true;
  }
  return cancelled;
}

// --- Passes --------------------------------------------------------------------

void TovAnimation::DoFinishPass() {
  // A platform may report the end of a pass late: after a stop finished the
  // run (a second finish would tell the callback and the owner twice), or
  // once a new run or the next pass waits to begin, which it would cut short.
  if (!FIsRunning || TovAnimation::IsActive()) return;
  EndPass(false);
}

void TovAnimation::FinishEmptyPass() {
  EndPass(true);
}

void TovAnimation::EndPass(bool runEnds) {
  const bool tookTime = PassTookTime();
  if (tookTime) FRunTookTime = true;
  // Saturates instead of overflowing when an endless run goes on and on.
  if (FRunCount < std::numeric_limits<int32_t>::max()) ++FRunCount;
  // A negative count finishes after the first pass, as a signed comparison does.
  if (runEnds || FIsStopped || (FRepeatCount != 0 && FRepeatCount <= FRunCount)) {
    Finish();
    return;
  }
  if (FOptions.Contains(TovAnimationOption::AutoReverse)) FIsReversed = !FIsReversed;
  // Endless or not: a run of two billion passes of no length, queued one
  // after the other, keeps a loop that drains the main queue busy for minutes.
  if (!tookTime) {
    PaceNextPass();
    return;
  }
  // The delay applies only before the first pass. A pass that ends inside
  // `DoStart` would start the next one from within the last: `RunPass`
  // queues it once `DoStart` returns instead.
  if (FInPassLoop) {
    FNextPassDue = true;
    return;
  }
  RunPass();
}

void TovAnimation::RunPass() {
  const TLivenessGuard alive(FLiveness);
  const TPassLoopScope loop(FInPassLoop, alive);
  FNextPassDue = false;
  DoStart();
  if (!alive.Alive() || !FNextPassDue) return;
  FNextPassDue = false;
  // Started again inside `DoStart` (a concrete animation that does not count
  // its starting pass as active), the new run's first pass waits already.
  if (TovAnimation::IsActive()) return;
  // Run at once, passes of no length would hold the main thread for as long
  // as the run lasts, and with `RepeatCount` 0 for ever. Destruction and
  // `Stop` withdraw it by its tag.
  FPassQueued = true;
  TMainQueue::ForceQueue([this] { QueuedPass(); }, &FPassQueued);
}

void TovAnimation::QueuedPass() {
  FPassQueued = false;
  RunPass();
}

void TovAnimation::PaceNextPass() {
  // Passes of no length, one after the other, would keep the main queue from
  // running dry for as long as the run lasts (millions of passes a second).
  // A tick between them is what a pass of one frame would take; `Stop` and
  // destruction cancel the wait as they cancel a delayed start.
  FRunTookTime = true;
  // Started again inside `DoStart`, the new run's first pass waits already.
  if (TovAnimation::IsActive()) return;
  if (!gExecutor) {
    // The executor is gone with the animation unit: no pass can wait.
    Finish();
    return;
  }
  FDelayedTaskId = gExecutor->Execute(AnimationTick, [this] { DelayedStart(); });
}

// --- Finish --------------------------------------------------------------------

bool TovAnimation::ControlIsDestroying() const noexcept {
  // A control that went counts as destroying for good: a run it left
  // unfinished (one stopping as the control went) gives it nothing.
  if (FControlGone) return true;
  return FControl && FControl->ComponentState().Contains(TComponentStateFlag::Destroying);
}

void TovAnimation::Finish() {
  const TLivenessGuard alive(FLiveness);
  ++FFinishes;
  FIsRunning = false;
  FNextPassDue = false;
  if (std::exchange(FPassQueued, false)) TMainQueue::RemoveQueued(&FPassQueued);
  FFinishing = true;
  // User code that starts the animation again makes a newer run, which
  // finishes, tells the owner and is released in its turn: this finish
  // neither tells of a run that goes on nor hands it to the pool.
  const uint32_t run = FStarts;
  const auto finishes = [&] {
    if (!alive.Alive()) return false;
    if (FStarts == run) return true;
    FFinishing = false;
    return false;
  };
  // A control in its teardown may have freed what the final value goes to.
  if (FOptions.Contains(TovAnimationOption::AlwaysSetFinalValue) && !ControlIsDestroying()) {
    FIsReversed = false;
    SetFinalValue();
    if (!finishes()) return;
  }
  DoFinish();
  if (!finishes()) return;
  if (const TovCallback callback = FOnFinishCallback) {
    callback();
    if (!finishes()) return;
  }
  FFinishing = false;
  SendToOwner(FOwner, AnimationFinishedMessage);
  // The owner is user code as well: a run it started is not released.
  if (!alive.Alive() || FStarts != run) return;
  // Stopped by its own destruction, the animation releases nothing: it is
  // going already, and so may be the control that is freeing it.
  if (FDestroying) return;
  const bool removed = std::exchange(FReleaseWhenRunEnds, false);
  if (FOptions.Contains(TovAnimationOption::ReleaseControlOnFinish)) {
    if (!ControlIsDestroying()) TovAutoreleasePool::Release(FControl);
  } else if (FOptions.Contains(TovAnimationOption::ReleaseAnimationOnFinish)) {
    TovAutoreleasePool::Release(this);
    return;
  }
  if (removed) TovAutoreleasePool::Release(this);
}

// --- Owner and name ------------------------------------------------------------

void TovAnimation::SendToOwner(TObject* owner, uint16_t messageId) {
  auto* const receiver = dynamic_cast<TovMessageReceiver*>(owner);
  if (!receiver) return;
  TovMessage<TovAnimation*> message{messageId, this};
  receiver->Dispatch(TovMessageRef::Of(message));
}

void TovAnimation::SetOwner(TObject* owner) {
  // In its destruction the animation may leave its owner, never join one:
  // the new owner would keep it after it is gone.
  if (owner == FOwner || (owner && FDestroying)) return;
  // A group nested in itself would ask itself whether it is active without end,
  // and nobody would ever free it.
  for (const auto* group = dynamic_cast<const TovAnimation*>(owner); group;
       group = dynamic_cast<const TovAnimation*>(group->FOwner))
    if (group == this) throw EovException(SAnimationOwnerCycle);
  const TLivenessGuard alive(FLiveness);
  // The removed message may run callbacks (a group starts the next animation)
  // that free the new owner too.
  std::optional<TLivenessGuard> ownerAlive;
  if (auto* group = dynamic_cast<TovAnimation*>(owner))
    ownerAlive.emplace(group->FLiveness);
  else if (auto* manager = dynamic_cast<TovAnimationManager*>(owner))
    ownerAlive.emplace(manager->FLiveness);
  TObject* const previous = FOwner;
  const uint32_t request = ++FOwnerRequests;
  // Unlinked before the message, so that nothing the old owner does reaches
  // it through this animation any more.
  FOwner = nullptr;
  SendToOwner(previous, AnimationRemovedMessage);
  // Moved meanwhile by those callbacks, the animation stays where the later
  // move put it, without owner included: taking it from there without a
  // message would leave it in two lists.
  if (!alive.Alive() || FOwner || FOwnerRequests != request) return;
  if (ownerAlive && !ownerAlive->Alive()) throw EovException(SAnimationOwnerDestroying);
  // The new owner frees it: a release its removal left for later is void.
  if (owner) FReleaseWhenRunEnds = false;
  FOwner = owner;
  SendToOwner(owner, AnimationAddedMessage);
}

void TovAnimation::SetName(const std::string& name) {
  if (name == FName) return;
  const TLivenessGuard alive(FLiveness);
  const uint32_t request = ++FNameRequests;
  // The mark ends with the rename, whether an owner's answer raises or not:
  // left on, a group would take no notice of the animation's leaving.
  struct TRenamingScope {
    TovAnimation& Self;
    const TLivenessGuard& Alive;
    ~TRenamingScope() {
      if (Alive.Alive()) Self.FRenaming = false;
    }
  };
  FRenaming = true;
  const TRenamingScope scope{*this, alive};
  SendToOwner(FOwner, AnimationRemovedMessage);
  // A rename the owner made as it was told is newer: it filed the animation
  // under its own name already.
  if (!alive.Alive() || FNameRequests != request) return;
  FName = name;
  SendToOwner(FOwner, AnimationAddedMessage);
}

// --- Destruction ---------------------------------------------------------------

void TovAnimation::BeforeDestruction() noexcept {
  FDestroying = true;
  // A concrete `IsActive` may not count the pending start, so `Stop` alone
  // could leave the executor holding a procedure that names this object.
  const bool wasPending = CancelPendingStart();
  try {
    if (wasPending) {
      FIsStopped = true;
      EndPass(false);
    } else {
      Stop();
    }
  } catch (...) {
    // Destruction goes on; the handler's failure has nowhere else to go.
  }
  if (TovAutoreleasePool::Exclude(this)) {
    try {
      TovLog::Warning(SDestroyingAutoreleasedAnimation, ClassName());
    } catch (...) {
    }
  }
  TObject* const owner = FOwner;
  FOwner = nullptr;
  try {
    SendToOwner(owner, AnimationRemovedMessage);
  } catch (...) {
  }
  TObject::BeforeDestruction();
}

void TovAnimation::FreeDetached(const std::vector<TovAnimation*>& animations) noexcept {
  std::vector<std::unique_ptr<TLivenessGuard>> alive;
  alive.reserve(animations.size());
  for (TovAnimation* animation : animations) {
    animation->FOwner = nullptr;
    alive.push_back(std::make_unique<TLivenessGuard>(animation->FLiveness));
  }
  for (size_t i = 0; i < animations.size(); ++i) {
    TovAnimation* const animation = animations[i];
    if (!alive[i]->Alive() || animation->FDestroying) continue;
    // Released when the owner's stop finished it: the owner frees it now,
    // which is no manual destruction to warn about.
    TovAutoreleasePool::Exclude(animation);
    Free(animation);
  }
}

void TovAnimation::ControlGoing(const TComponent* control) noexcept {
  if (!control) return;
  TAnimationsByControl& byControl = AnimationsByControl();
  const auto entry = byControl.find(control);
  if (entry == byControl.end()) return;
  // Stopped while the control, in its teardown, still exists: its destroying
  // flag keeps the final value from it and it from the pool. A stop runs user
  // code, which may free any of them or make new ones.
  const std::vector<TovAnimation*> animations(entry->second.begin(), entry->second.end());
  std::vector<std::unique_ptr<TLivenessGuard>> alive;
  alive.reserve(animations.size());
  for (TovAnimation* animation : animations)
    alive.push_back(std::make_unique<TLivenessGuard>(animation->FLiveness));
  for (size_t i = 0; i < animations.size(); ++i) {
    // One in its destruction is being stopped by it already.
    if (!alive[i]->Alive() || animations[i]->FControl != control || animations[i]->FDestroying)
      continue;
    try {
      animations[i]->Stop();
    } catch (...) {
      // The control goes all the same; the handler's failure has nowhere to go.
    }
  }
  // Whatever is left of the control's animations, those made meanwhile
  // included, forgets it.
  const auto left = byControl.find(control);
  if (left == byControl.end()) return;
  for (TovAnimation* animation : left->second) {
    animation->FControl = nullptr;
    animation->FControlGone = true;
  }
  byControl.erase(left);
}

// --- The global executor -------------------------------------------------------

TovAsyncExecutor* GlobalAsyncExecutor() noexcept {
  return gExecutor;
}

Owned<TovAsyncExecutor> ExchangeGlobalAsyncExecutor(Owned<TovAsyncExecutor> executor) noexcept {
  Owned<TovAsyncExecutor> previous(gExecutor);
  gExecutor = executor.release();
  return previous;
}

const TUnitEntry AnimationUnit = {
    "OVR.Animation",
    [] { ExchangeGlobalAsyncExecutor(Make<TovAsyncExecutor>()); },
    [] { ExchangeGlobalAsyncExecutor(nullptr); },
};

}  // namespace ovr
