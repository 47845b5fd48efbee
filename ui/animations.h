// Animations (unit OVR.Animation): the rules every animation follows (delayed
// start, passes, repeat, reverse, finish and release), groups that run
// animations in order, and the per-control manager that names them.
//
// The framework draws nothing itself: concrete animations come from the
// platform's animation service, which is not registered here, so the
// manager's `Create...Animation` raise `EovPlatformService`; groups and the
// base rules work without it. Starts wait in the global executor, which this
// unit's start-up creates; every operation runs on the main thread.
//
// Calls out: a concrete animation's steps (`DoStart`, `DoStop`,
// `SetFinalValue`, `DoFinish`), the finish callback and the owner messages run
// user code, which may free, add or remove anything: the animation itself,
// its group, its manager, other animations. After every such call the caller
// goes on only while its object is alive, and every walk (a group's pass and
// stop, the manager's cancel, clear and enumerator) runs over a snapshot and
// skips what has left the structure meanwhile. A stop, cancel or clear
// leaves alone what its call-outs started anew or filed again, which is the
// newer request. An animation in its destruction never starts again.
//
// A pass that ends inside its own start never runs the next one from within
// the last. A pass of no length, or a group pass whose nested runs all took
// no time, has the next one wait one `AnimationTick` in the executor, whatever
// the `RepeatCount` (0, endless, included), so that the run neither holds the
// main thread nor keeps its queue from running dry; any other pass that ends
// inside its start has the next one queued on the main queue. A group pass
// that starts nothing ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/classes.h"
#include "foundation/guid.h"
#include "foundation/liveness.h"
#include "foundation/messaging.h"
#include "foundation/object.h"
#include "foundation/startup.h"
#include "foundation/types.h"
#include "foundation/types_async_executor.h"
#include "ui/animations_types.h"

namespace ovr {

/// Logged when an animation still waiting in the autorelease pool is freed.
inline constexpr const char* SDestroyingAutoreleasedAnimation =
    "You are destroying an animation that is marked for autodeletion! Reset the "
    "ReleaseAnimationOnFinish option or don't manually destroy the animation. (%s)";
/// Raised by `Start` outside the animation unit's life, when no executor exists.
inline constexpr const char* SAnimationExecutorMissing =
    "Animations cannot start: the asynchronous executor is not running";
/// Raised by `SetOwner` (and so by `Add`) when the new owner is the animation
/// itself or a group nested in it, at any depth.
inline constexpr const char* SAnimationOwnerCycle =
    "An animation cannot be nested in itself or in a group it holds";
/// Raised by `SetOwner` (and so by `Add`) when the new owner, a group or a
/// manager, is being destroyed: it could no longer free the animation. The
/// animation is left without owner.
inline constexpr const char* SAnimationOwnerDestroying =
    "An animation cannot join a group or manager that is being destroyed";

/// Milliseconds between the passes of a run whose passes take no time: one
/// frame at 60 frames a second.
inline constexpr int32_t AnimationTick = 16;

/// Owner messages: a `TovMessage<TovAnimation*>` with one of these numbers,
/// dispatched to the owner when it is a `TovMessageReceiver`.
inline constexpr uint16_t AnimationAddedMessage = 1;
inline constexpr uint16_t AnimationRemovedMessage = 2;
inline constexpr uint16_t AnimationFinishedMessage = 3;

class TovAnimationGroup;
class TovAnimationManager;

/// The base of every animation: a run is a delayed start followed by
/// `RepeatCount` passes (0: until `Stop`), each begun by `DoStart` and ended
/// by `DoFinishPass`.
///
/// The animated control is seen as a component: while it is being destroyed
/// an animation neither writes its final value nor hands the control to the
/// autorelease pool (a control stops its animations first in its teardown).
class TovAnimation : public TObject {
  OVR_CLASS(TovAnimation)

 public:
  /// `control` (not owned) is the animated control. The animation is filed
  /// under it until either goes: see `ControlGoing`.
  explicit TovAnimation(TComponent* control);
  ~TovAnimation() override;

  /// Called by a control in its teardown, once its destroying flag is set and
  /// its manager has freed its own animations: every other animation of
  /// `control` (made by its `Create...Animation` and left without owner, put
  /// in a group of another control, or made for it by hand) is stopped while
  /// the control still exists, which keeps the final value and the pool from
  /// it, and then forgets it: `Control()` is null from then on.
  static void ControlGoing(const TComponent* control) noexcept;
  /// Cancels a pending start, stops a running pass without the release
  /// options, takes the animation out of the autorelease pool with a warning
  /// when it is still there, and leaves its owner.
  void BeforeDestruction() noexcept override;

  /// Begins a run: the first pass starts after `Delay` milliseconds (a
  /// negative delay counts as 0). Nothing happens while the animation is
  /// active or in its destruction.
  void Start();
  /// Ends the run at once: a pending start or a queued pass is cancelled, a
  /// running pass stopped; the run then finishes. Nothing happens unless active.
  /// A run that `DoStop` or the call-outs of the stop ended already, or a new
  /// run they started, is not ended again: the newer request stands.
  void Stop();

  TComponent* Control() const noexcept { return FControl; }
  /// The group or manager holding the animation, or null.
  TObject* Owner() const noexcept { return FOwner; }
  /// Moves the animation: the old owner gets the removed message, the new one
  /// the added message. Raises `EovException` when the move would nest the
  /// animation in itself, or when the new owner is being destroyed (or is
  /// freed by the callbacks of the move); the animation is then left without
  /// owner. An owner outside the framework must outlive the call. In
  /// its destruction the animation joins no owner: nothing happens. A move
  /// made by the callbacks of this one is newer and stands.
  void SetOwner(TObject* owner);
  const std::string& Name() const noexcept { return FName; }
  /// Renames; an owner that files by name re-files the animation. A rename
  /// made by the owner as it is told of this one is newer and stands.
  void SetName(const std::string& name);

  bool IsStopped() const noexcept { return FIsStopped; }
  bool IsReversed() const noexcept { return FIsReversed; }
  /// The start is pending or the next pass is queued; a concrete animation
  /// also answers true while a pass runs.
  virtual bool IsActive() const;

  TovAnimationRunOrder RunOrder() const noexcept { return FRunOrder; }
  void SetRunOrder(TovAnimationRunOrder value) noexcept { FRunOrder = value; }
  int32_t Delay() const noexcept { return FDelay; }
  void SetDelay(int32_t value) noexcept { FDelay = value; }
  int32_t Duration() const noexcept { return FDuration; }
  void SetDuration(int32_t value) noexcept { FDuration = value; }
  TovAnimationOptions Options() const noexcept { return FOptions; }
  void SetOptions(TovAnimationOptions value) noexcept { FOptions = value; }
  TovAnimationCurveKind CurveKind() const noexcept { return FCurveKind; }
  void SetCurveKind(TovAnimationCurveKind value) noexcept { FCurveKind = value; }
  int32_t RepeatCount() const noexcept { return FRepeatCount; }
  void SetRepeatCount(int32_t value) noexcept { FRepeatCount = value; }
  /// Passes ended in this run.
  int32_t RunCount() const noexcept { return FRunCount; }
  const TovCallback& OnFinishCallback() const noexcept { return FOnFinishCallback; }
  void SetOnFinishCallback(TovCallback callback) { FOnFinishCallback = std::move(callback); }

 protected:
  /// Writes the finish value to the control; nothing in the base.
  virtual void SetFinalValue() {}
  /// Begins one pass.
  virtual void DoStart() = 0;
  /// Stops the running pass; `Stop` then ends it, unless it ended inside.
  virtual void DoStop() = 0;
  /// Called as the run finishes; nothing in the base.
  virtual void DoFinish() {}
  /// Ends a pass: the run finishes when stopped or after its last pass, else
  /// the next pass starts (reversed with `AutoReverse`). Concrete animations
  /// call it when a pass is over. No pass runs, and it does nothing, outside
  /// a run or while the first or next pass waits to begin (a report that
  /// comes after the pass ended).
  void DoFinishPass();
  /// Ends a pass that started nothing: the run finishes, whatever its count.
  void FinishEmptyPass();
  /// Asked as a pass ends: the pass took time. The base answers whether it
  /// ended outside its own `DoStart`.
  virtual bool PassTookTime() const { return !FInPassLoop; }
  /// Some pass of the run, or the delay before it, took time.
  bool RunTookTime() const noexcept { return FRunTookTime; }
  /// The animation is inside its own destruction.
  bool IsDestroying() const noexcept { return FDestroying; }
  /// A run has started and not finished yet.
  bool IsRunning() const noexcept { return FIsRunning; }
  /// Sends an owner message to `owner` (which may be null).
  void SendToOwner(TObject* owner, uint16_t messageId);
  /// Frees animations that an owner in its destruction has taken out of its
  /// list: each is unlinked from the owner first, and one that a callback
  /// freed meanwhile, or that is in its own destruction already, is skipped.
  static void FreeDetached(const std::vector<TovAnimation*>& animations) noexcept;

  /// Marks the guards of operations that run user code.
  TLiveness FLiveness;

 private:
  friend class TovAnimationGroup;
  friend class TovAnimationManager;

  /// The executor's procedure for the first pass.
  void DelayedStart();
  /// Begins a pass; one that ends inside its own `DoStart` has the next one
  /// queued on the main queue.
  void RunPass();
  /// The main queue's procedure for a pass queued by `RunPass`.
  void QueuedPass();
  void EndPass(bool runEnds);
  /// The next pass of a run whose last pass took no time waits a tick.
  void PaceNextPass();
  void Finish();
  /// Answers whether a pending start was cancelled; forgets it in any case.
  bool CancelPendingStart();
  /// The control is in its own destruction, or has gone.
  bool ControlIsDestroying() const noexcept;

  TObject* FOwner = nullptr;  ///< not owned
  TComponent* FControl;       ///< not owned
  TovAnimationRunOrder FRunOrder = TovAnimationRunOrder::Immediately;
  int32_t FDelay = 0;
  int32_t FDuration = 0;
  TovAnimationOptions FOptions;
  bool FIsStopped = false;
  bool FIsReversed = false;
  std::string FName;
  TovAnimationCurveKind FCurveKind = TovAnimationCurveKind::Linear;
  int32_t FRepeatCount = 1;
  TGUID FDelayedTaskId;
  int32_t FRunCount = 0;
  TovCallback FOnFinishCallback;

  bool FIsRunning = false;
  /// Inside `Finish`, before the owner was told: an animation freed now never
  /// sends its finished message, so its group takes the removal for it.
  bool FFinishing = false;
  /// Counts the starts, so that a finish learns of a new run begun by its
  /// own call-outs.
  uint32_t FStarts = 0;
  /// Counts the finishes, so that a stop learns of a run its own call-outs
  /// ended (a platform that reports the end of the pass inside `DoStop`).
  uint32_t FFinishes = 0;
  /// Count the moves and renames, so that one learns of a newer one made by
  /// the owner messages it sends.
  uint32_t FOwnerRequests = 0;
  uint32_t FNameRequests = 0;
  bool FDestroying = false;
  /// Inside `SetName`: an owner that keeps a list, not names, keeps the place.
  bool FRenaming = false;
  /// `RunPass` is on the stack: a pass ending now has its successor queued.
  bool FInPassLoop = false;
  bool FNextPassDue = false;
  /// The next pass waits in the main queue, tagged with this flag's address.
  bool FPassQueued = false;
  bool FRunTookTime = false;
  /// The control went and was forgotten: `FControl` is null.
  bool FControlGone = false;
  /// Removed from its manager while the stop's callback began a new run: the
  /// removal's release waits for that run to finish, unless an owner takes
  /// the animation meanwhile.
  bool FReleaseWhenRunEnds = false;
  /// The animation's place among its control's, while it has a control.
  std::list<TovAnimation*>::iterator FAmongControls;
};

/// Runs its nested animations: a pass starts those up to the first one that
/// runs after the previous one; each of those starts when the one before it
/// finishes; the pass ends when none is active.
class TovAnimationGroup : public TovAnimation, public TovMessageReceiver {
  OVR_CLASS(TovAnimationGroup)

 public:
  using TovAnimation::TovAnimation;
  /// Stops, then frees the nested animations, which no longer talk to the group.
  void BeforeDestruction() noexcept override;

  /// The group becomes the animation's owner (which appends it); null and the
  /// group itself are ignored; see `SetOwner` for what is refused.
  TovAnimationGroup* Add(TovAnimation* animation);
  /// Frees the animation when it is the group's own; otherwise does nothing.
  TovAnimationGroup* Remove(TovAnimation* animation);
  /// `Remove` of the first animation found by that name, if any.
  TovAnimationGroup* Remove(const std::string& animationName);
  /// The first nested animation whose name equals `animationName` ignoring ASCII case.
  bool Find(const std::string& animationName, TovAnimation*& animation) const;

  /// The nested animations in the order they were added.
  const std::vector<TovAnimation*>& NestedAnimations() const noexcept { return FNestedAnimations; }
  /// The start is pending or a nested animation is active.
  bool IsActive() const override;

  void Dispatch(TovMessageRef message) override;

 protected:
  void DoStart() override;
  void DoStop() override;
  /// Some nested run that finished in this pass took time.
  bool PassTookTime() const override { return FPassTookTime; }

 private:
  void AnimationAdded(TovMessage<TovAnimation*>& message);
  void AnimationRemoved(TovMessage<TovAnimation*>& message);
  void AnimationFinished(TovMessage<TovAnimation*>& message);
  /// `finished` ended its run; `next` followed it in the list (or null).
  void NestedFinished(const TovAnimation& finished, TovAnimation* next);
  bool Holds(const TovAnimation* animation) const noexcept;
  /// The place of a nested animation in the list, or the list's size.
  size_t PlaceOf(const TovAnimation* animation) const noexcept;
  /// Takes the nested animation at `place` out of the list and its index.
  void Forget(size_t place) noexcept;

  std::vector<TovAnimation*> FNestedAnimations;  ///< owned
  /// The number each nested animation was given when it joined, in list
  /// order, and each one's number: an animation's place is found by a
  /// binary search, so that starts, finishes and departures do not search
  /// the list, which a group of thousands would make quadratic.
  std::vector<uint64_t> FNestedNumbers;
  std::unordered_map<const TovAnimation*, uint64_t> FNestedIndex;
  uint64_t FLastNumber = 0;
  /// Where the last nested animation found active stood: each finish asks
  /// whether any is still active, and in a run whose animations end in order,
  /// or one after the other, the answer lies at or just after it.
  mutable size_t FActiveHint = 0;
  bool FPassTookTime = false;
};

/// Makes concrete animations for a control. Each `Create...` answers a new
/// animation of `control` that the caller owns.
class IOVRAnimationService : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A390CC6B-81F8-4197-B88A-3171C9041F5E}");
  static constexpr const char* Name = "IOVRAnimationService";
  virtual Owned<TovAnimation> CreateOpacityAnimation(TComponent* control,
                                                     const TovOpacityAnimationParams& params) = 0;
  virtual Owned<TovAnimation> CreateBoundsAnimation(TComponent* control,
                                                    const TovBoundsAnimationParams& params) = 0;
  virtual Owned<TovAnimation> CreateScaleAnimation(TComponent* control,
                                                   const TovPointAnimationParams& params) = 0;
  virtual Owned<TovAnimation> CreateRotationAnimation(TComponent* control,
                                                      const TovRotationAnimationParams& params) = 0;
  virtual Owned<TovAnimation> CreateTranslationAnimation(TComponent* control,
                                                         const TovPointAnimationParams& params) = 0;
  virtual Owned<TovAnimation> CreatePositionAnimation(TComponent* control,
                                                      const TovPointAnimationParams& params) = 0;
  /// Milliseconds of a pass when the caller asks for duration 0.
  virtual int32_t GetDefaultDuration() = 0;
};

/// The named animations of one control. Names are case-sensitive; a second
/// animation under a taken name replaces the first, which is stopped and
/// released later.
class TovAnimationManager : public TObject, public TovMessageReceiver {
  OVR_CLASS(TovAnimationManager)

 public:
  /// `control` (not owned) is the control whose animations these are.
  explicit TovAnimationManager(TComponent* control);
  ~TovAnimationManager() override;
  /// Frees every animation; they no longer talk to the manager.
  void BeforeDestruction() noexcept override;

  TComponent* Control() const noexcept { return FControl; }

  // Each concrete animation comes from the animation service, which is asked
  // at every call; without it they raise EovPlatformService. A duration of 0
  // takes the service's default.
  Owned<TovAnimation> CreateOpacityAnimation(float startOpacity, float finishOpacity,
                                             int32_t duration);
  Owned<TovAnimation> CreateBoundsAnimation(const TRectF& startBounds, const TRectF& finishBounds,
                                            int32_t duration);
  Owned<TovAnimation> CreateScaleAnimation(float startScaleX, float finishScaleX, float startScaleY,
                                           float finishScaleY, int32_t duration);
  /// A negative sweep turns counter-clockwise.
  Owned<TovAnimation> CreateRotationAnimation(float startAngle, float sweepAngle, int32_t duration);
  Owned<TovAnimation> CreateTranslationAnimation(TPointF startOffset, TPointF finishOffset,
                                                 int32_t duration);
  Owned<TovAnimation> CreatePositionAnimation(TPointF startPoint, TPointF finishPoint,
                                              int32_t duration);
  /// A new group for the control; needs no service.
  Owned<TovAnimationGroup> CreateGroupAnimation();

  // The `Create...` above, then filed here; the manager owns the animation.
  TovAnimation* AddOpacityAnimation(float startOpacity, float finishOpacity, int32_t duration);
  TovAnimation* AddBoundsAnimation(const TRectF& startBounds, const TRectF& finishBounds,
                                   int32_t duration);
  TovAnimation* AddScaleAnimation(float startScaleX, float finishScaleX, float startScaleY,
                                  float finishScaleY, int32_t duration);
  TovAnimation* AddRotationAnimation(float startAngle, float sweepAngle, int32_t duration);
  TovAnimation* AddTranslationAnimation(TPointF startOffset, TPointF finishOffset,
                                        int32_t duration);
  TovAnimation* AddPositionAnimation(TPointF startPoint, TPointF finishPoint, int32_t duration);
  TovAnimationGroup* AddGroupAnimation();

  /// The manager becomes the owner and files the animation under its name.
  /// Answers the animation, or null when filing it freed it; raises as
  /// `TovAnimation::SetOwner` does.
  TovAnimation* Add(TovAnimation* animation);
  /// Takes the animation out, stops it and hands it to the autorelease pool,
  /// unless its finish callback gave it an owner again (this manager or
  /// another): that owner keeps it. A run the callback began anew goes on,
  /// and the animation is handed to the pool when that run finishes.
  void Remove(TovAnimation* animation);
  /// `Remove` of the animation of that name, if any.
  void Remove(const std::string& animationName);
  /// `Remove` of every animation filed when the call began; one a callback
  /// files meanwhile stays.
  void Clear();
  /// Stops every animation; they stay filed. One that a callback starts anew
  /// before the walk reaches it keeps running.
  void CancelAll();

  bool Find(const std::string& name, TovAnimation*& animation) const;
  /// The animation of that name; EListError "Item not found" for another name.
  TovAnimation* GetAnimation(const std::string& name) const;
  std::vector<std::string> GetAnimationsNames() const;
  /// The animations in filing order: a copy, which nothing tells when one of
  /// them leaves the manager or is freed. Where user code runs between the
  /// steps, walk the manager itself.
  std::vector<TovAnimation*> GetAllAnimations() const;

  /// Walks the animations filed when the walk began, in filing order. One
  /// that leaves the manager meanwhile (freed, removed, replaced under its
  /// name, moved to another owner) is skipped, one filed meanwhile is not
  /// walked, and the walk ends when the manager is freed: a step may run
  /// user code that changes anything.
  class TEnumerator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TovAnimation*;
    using difference_type = std::ptrdiff_t;

    TEnumerator() = default;

    TovAnimation* operator*() const {
      SkipLeft();
      return FWalk->Animations[FIndex];
    }
    TEnumerator& operator++() noexcept {
      ++FIndex;
      return *this;
    }
    void operator++(int) noexcept { ++FIndex; }
    /// The walk is over.
    bool operator==(std::default_sentinel_t) const noexcept {
      SkipLeft();
      return !FWalk || FIndex >= FWalk->Animations.size();
    }

   private:
    friend class TovAnimationManager;
    /// The animations filed when the walk began; the manager blanks each one
    /// as it leaves, finding its place by address, so that a departure costs
    /// the same however long the walk. Shared, so that copies of the
    /// enumerator walk one list.
    struct TWalk {
      std::vector<TovAnimation*> Animations;
      /// Each animation's place in `Animations`, ordered by address.
      std::vector<std::pair<const TovAnimation*, size_t>> Places;
    };

    explicit TEnumerator(std::shared_ptr<TWalk> walk) noexcept : FWalk(std::move(walk)) {}
    void SkipLeft() const noexcept {
      while (FWalk && FIndex < FWalk->Animations.size() && !FWalk->Animations[FIndex]) ++FIndex;
    }

    std::shared_ptr<TWalk> FWalk;
    mutable size_t FIndex = 0;
  };
  /// A new walk over the animations: `for (TovAnimation* animation : manager)`.
  TEnumerator GetEnumerator() const;
  TEnumerator begin() const { return GetEnumerator(); }
  std::default_sentinel_t end() const noexcept { return std::default_sentinel; }

  int32_t Count() const noexcept;
  /// Some animation is active.
  bool HasActiveAnimation() const;

  void Dispatch(TovMessageRef message) override;

 private:
  /// The filed animations in filing order with their indexes; the animations
  /// are owned.
  struct TAnimations;

  void AnimationAdded(TovMessage<TovAnimation*>& message);
  void AnimationRemoved(TovMessage<TovAnimation*>& message);
  /// The service's animation with `duration`, or the service's default for 0.
  static Owned<TovAnimation> WithDuration(IOVRAnimationService& service,
                                          Owned<TovAnimation> animation, int32_t duration);
  /// `Add` of a new animation, whose ownership passes to the manager.
  TovAnimation* Adopt(Owned<TovAnimation> animation);
  /// The first animation filed under `name`, or null.
  TovAnimation* Filed(const std::string& name) const;
  bool Holds(const TovAnimation* animation) const;
  /// Blanks `animation` in every open walk; null blanks everything.
  void LeaveWalks(const TovAnimation* animation) noexcept;

  friend class TovAnimation;

  TComponent* FControl;  ///< not owned
  /// Null once the manager is being destroyed, so that messages of the
  /// animations it frees find nothing.
  std::unique_ptr<TAnimations> FAnimations;
  /// The walks not yet over.
  mutable std::vector<std::weak_ptr<TEnumerator::TWalk>> FWalks;
  TLiveness FLiveness;
};

/// The executor of the animations' delayed starts, or null outside the
/// animation unit's life.
TovAsyncExecutor* GlobalAsyncExecutor() noexcept;
/// Puts `executor` in place of the global one and answers the one it replaces;
/// for a platform layer or a test that needs another clock.
Owned<TovAsyncExecutor> ExchangeGlobalAsyncExecutor(Owned<TovAsyncExecutor> executor) noexcept;

/// Start-up creates and starts the global executor; shut-down stops and frees it.
extern const TUnitEntry AnimationUnit;

}  // namespace ovr
