// Animation groups: nested animations run in list order, the group's pass
// ending when none of them is active.
//
// Every walk over the nested list works on a snapshot and checks before each
// step that the animation is still the group's: starting, stopping or freeing
// one runs callbacks that may remove, free or add others, or free the group.

#include <algorithm>
#include <iterator>

#include "foundation/strings.h"
#include "ui/animations.h"

namespace ovr {

bool TovAnimationGroup::Holds(const TovAnimation* animation) const noexcept {
  return std::find(FNestedAnimations.begin(), FNestedAnimations.end(), animation) !=
         FNestedAnimations.end();
}

bool TovAnimationGroup::IsActive() const {
  if (TovAnimation::IsActive()) return true;
  const std::vector<TovAnimation*> snapshot = FNestedAnimations;
  return std::any_of(snapshot.begin(), snapshot.end(),
                     [](const TovAnimation* animation) { return animation->IsActive(); });
}

TovAnimationGroup* TovAnimationGroup::Add(TovAnimation* animation) {
  if (animation && animation != this) animation->SetOwner(this);
  return this;
}

TovAnimationGroup* TovAnimationGroup::Remove(TovAnimation* animation) {
  // An animation already in its destruction is freed by whoever started it.
  if (animation && animation->Owner() == this && Holds(animation) && !animation->IsDestroying())
    Free(animation);
  return this;
}

TovAnimationGroup* TovAnimationGroup::Remove(const std::string& animationName) {
  TovAnimation* animation = nullptr;
  if (Find(animationName, animation)) Remove(animation);
  return this;
}

bool TovAnimationGroup::Find(const std::string& animationName, TovAnimation*& animation) const {
  const auto found = std::find_if(
      FNestedAnimations.begin(), FNestedAnimations.end(),
      [&](const TovAnimation* nested) { return SameText(nested->Name(), animationName); });
  animation = found == FNestedAnimations.end() ? nullptr : *found;
  return animation != nullptr;
}

// --- A pass --------------------------------------------------------------------

void TovAnimationGroup::DoStart() {
  const TLivenessGuard alive(FLiveness);
  FPassTookTime = false;
  const std::vector<TovAnimation*> snapshot = FNestedAnimations;
  bool startedAny = false;
  for (TovAnimation* animation : snapshot) {
    // One in its destruction is on its way out of the list; it starts no more.
    if (!Holds(animation) || animation->IsDestroying()) continue;
    if (animation->RunOrder() == TovAnimationRunOrder::AfterPrevious) break;
    animation->Start();
    if (!alive.Alive()) return;
    startedAny = true;
  }
  if (IsActive()) return;
  // Nothing runs on: an empty group, or one whose first animation waits for a
  // previous one. Repeating such a pass would start nothing again, for ever
  // with a repeat count of 0, so the run ends here.
  if (startedAny)
    DoFinishPass();
  else
    FinishEmptyPass();
}

void TovAnimationGroup::DoStop() {
  const TLivenessGuard alive(FLiveness);
  const std::vector<TovAnimation*> snapshot = FNestedAnimations;
  for (TovAnimation* animation : snapshot) {
    if (!Holds(animation)) continue;
    animation->Stop();
    if (!alive.Alive()) return;
  }
}

// --- Owner messages ------------------------------------------------------------

void TovAnimationGroup::Dispatch(TovMessageRef message) {
  using THandler = TovMessageHandler<TovAnimationGroup>;
  static const THandler handlers[] = {
      THandler::On<&TovAnimationGroup::AnimationAdded>(AnimationAddedMessage),
      THandler::On<&TovAnimationGroup::AnimationRemoved>(AnimationRemovedMessage),
      THandler::On<&TovAnimationGroup::AnimationFinished>(AnimationFinishedMessage),
  };
  if (!DispatchMessage<TovAnimationGroup>(handlers, *this, message))
    TovMessageReceiver::Dispatch(message);
}

void TovAnimationGroup::AnimationAdded(TovMessage<TovAnimation*>& message) {
  TovAnimation* const animation = message.Value;
  // A renamed animation keeps its place: the group runs by order, not by name.
  if (!animation || Holds(animation)) return;
  if (IsDestroying()) {
    // Taken now, the animation would never be freed, and would keep a
    // dangling owner.
    animation->FOwner = nullptr;
    throw EovException(SAnimationOwnerDestroying);
  }
  FNestedAnimations.push_back(animation);
}

void TovAnimationGroup::AnimationRemoved(TovMessage<TovAnimation*>& message) {
  TovAnimation* const animation = message.Value;
  // Also while the group is being destroyed: one freed by a callback of its
  // stop must leave the list that is freed after it.
  if (!animation || animation->FRenaming) return;
  const auto found = std::find(FNestedAnimations.begin(), FNestedAnimations.end(), animation);
  if (found == FNestedAnimations.end()) return;
  TovAnimation* const next =
      std::next(found) == FNestedAnimations.end() ? nullptr : *std::next(found);
  FNestedAnimations.erase(found);
  // Freed inside its own finish (a callback that removes it), the animation
  // can no longer report that it finished: its removal stands for it.
  if (animation->FFinishing) NestedFinished(*animation, next);
}

void TovAnimationGroup::AnimationFinished(TovMessage<TovAnimation*>& message) {
  const auto found = std::find(FNestedAnimations.begin(), FNestedAnimations.end(), message.Value);
  if (found == FNestedAnimations.end()) return;
  NestedFinished(**found,
                 std::next(found) == FNestedAnimations.end() ? nullptr : *std::next(found));
}

void TovAnimationGroup::NestedFinished(const TovAnimation& finished, TovAnimation* next) {
  // A group that is not running (a nested animation started on its own) or
  // is stopping everything has no next animation to start.
  if (IsDestroying() || IsStopped() || !IsRunning()) return;
  if (finished.RunTookTime()) FPassTookTime = true;
  const TLivenessGuard alive(FLiveness);
  if (next && next->RunOrder() == TovAnimationRunOrder::AfterPrevious) {
    next->Start();
    if (!alive.Alive()) return;
  }
  if (!IsActive()) DoFinishPass();
}

// --- Destruction ---------------------------------------------------------------

void TovAnimationGroup::BeforeDestruction() noexcept {
  TovAnimation::BeforeDestruction();
  // Taken out first: a freed animation must not start the next one, nor find
  // itself in a list being emptied.
  std::vector<TovAnimation*> nested;
  nested.swap(FNestedAnimations);
  FreeDetached(nested);
}

}  // namespace ovr
