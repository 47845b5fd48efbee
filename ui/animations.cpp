#include "ui/animations.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/log.h"
#include "foundation/main_queue.h"
#include "foundation/types_autorelease_pool.h"

namespace ovr {

namespace {

constinit TovAsyncExecutor* gExecutor = nullptr;  ///< owned from start-up to shut-down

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
    : FControl(control), FName(TGUID::NewGuid().ToString()) {}

bool TovAnimation::IsActive() const {
  return FPassQueued || (gExecutor && gExecutor->Contain(FDelayedTaskId));
}

void TovAnimation::Start() {
  if (IsActive()) return;
  if (!gExecutor) throw EovException(SAnimationExecutorMissing);
  FIsStopped = false;
  FIsReversed = false;
  FRunCount = 0;
  FNextPassDue = false;
  // The executor takes an unsigned delay: a negative one would wait about 49 days.
  const uint32_t delay = static_cast<uint32_t>(std::max<int32_t>(FDelay, 0));
  // Safe to hand over `this`: destruction always cancels the pending start.
  FDelayedTaskId = gExecutor->Execute(delay, [this] { DelayedStart(); });
  FIsRunning = true;
}

void TovAnimation::DelayedStart() {
  // Inside its task the start still counts as pending; forgotten first, so
  // that a group that starts nothing sees itself inactive and ends its pass.
  FDelayedTaskId = TGUID();
  RunPass();
}

void TovAnimation::Stop() {
  if (!IsActive()) return;
  const TLivenessGuard alive(FLiveness);
  FIsStopped = true;
  if (!CancelPendingStart()) {
    DoStop();
    if (!alive.Alive()) return;
  }
  EndPass(false);
}

bool TovAnimation::CancelPendingStart() {
  const TGUID id = FDelayedTaskId;
  FDelayedTaskId = TGUID();
  if (FPassQueued) {
    // A queued pass has not begun either: there is no pass to stop.
    FPassQueued = false;
    TMainQueue::RemoveQueued(&FPassQueued);
    return true;
  }
  return gExecutor && !id.IsEmpty() && gExecutor->Cancel(id);
}

// --- Passes --------------------------------------------------------------------

void TovAnimation::DoFinishPass() {
  EndPass(false);
}

void TovAnimation::FinishEmptyPass() {
  EndPass(true);
}

void TovAnimation::EndPass(bool runEnds) {
  // Saturates instead of overflowing when an endless run goes on and on.
  if (FRunCount < std::numeric_limits<int32_t>::max()) ++FRunCount;
  // A negative count finishes after the first pass, as a signed comparison does.
  if (runEnds || FIsStopped || (FRepeatCount != 0 && FRepeatCount <= FRunCount)) {
    Finish();
    return;
  }
  if (FOptions.Contains(TovAnimationOption::AutoReverse)) FIsReversed = !FIsReversed;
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

// --- Finish --------------------------------------------------------------------

bool TovAnimation::ControlIsDestroying() const noexcept {
  return FControl && FControl->ComponentState().Contains(TComponentStateFlag::Destroying);
}

void TovAnimation::Finish() {
  const TLivenessGuard alive(FLiveness);
  FIsRunning = false;
  FNextPassDue = false;
  if (std::exchange(FPassQueued, false)) TMainQueue::RemoveQueued(&FPassQueued);
  FFinishing = true;
  // A control in its teardown may have freed what the final value goes to.
  if (FOptions.Contains(TovAnimationOption::AlwaysSetFinalValue) && !ControlIsDestroying()) {
    FIsReversed = false;
    SetFinalValue();
    if (!alive.Alive()) return;
  }
  DoFinish();
  if (!alive.Alive()) return;
  if (const TovCallback callback = FOnFinishCallback) {
    callback();
    if (!alive.Alive()) return;
  }
  FFinishing = false;
  SendToOwner(FOwner, AnimationFinishedMessage);
  if (!alive.Alive()) return;
  // Stopped by its own destruction, the animation releases nothing: it is
  // going already, and so may be the control that is freeing it.
  if (FDestroying) return;
  if (FOptions.Contains(TovAnimationOption::ReleaseControlOnFinish)) {
    if (!ControlIsDestroying()) TovAutoreleasePool::Release(FControl);
  } else if (FOptions.Contains(TovAnimationOption::ReleaseAnimationOnFinish)) {
    TovAutoreleasePool::Release(this);
  }
}

// --- Owner and name ------------------------------------------------------------

void TovAnimation::SendToOwner(TObject* owner, uint16_t messageId) {
  auto* const receiver = dynamic_cast<TovMessageReceiver*>(owner);
  if (!receiver) return;
  TovMessage<TovAnimation*> message{messageId, this};
  receiver->Dispatch(TovMessageRef::Of(message));
}

void TovAnimation::SetOwner(TObject* owner) {
  if (owner == FOwner) return;
  const TLivenessGuard alive(FLiveness);
  TObject* const previous = FOwner;
  // Unlinked before the message, so that nothing the old owner does reaches
  // it through this animation any more.
  FOwner = nullptr;
  SendToOwner(previous, AnimationRemovedMessage);
  if (!alive.Alive()) return;
  FOwner = owner;
  SendToOwner(owner, AnimationAddedMessage);
}

void TovAnimation::SetName(const std::string& name) {
  if (name == FName) return;
  const TLivenessGuard alive(FLiveness);
  FRenaming = true;
  SendToOwner(FOwner, AnimationRemovedMessage);
  if (!alive.Alive()) return;
  FName = name;
  SendToOwner(FOwner, AnimationAddedMessage);
  if (alive.Alive()) FRenaming = false;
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
