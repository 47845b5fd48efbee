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
  return FNestedIndex.contains(animation);
}

size_t TovAnimationGroup::PlaceOf(const TovAnimation* animation) const noexcept {
  const auto entry = FNestedIndex.find(animation);
  if (entry == FNestedIndex.end()) return FNestedAnimations.size();
  return static_cast<size_t>(
      std::lower_bound(FNestedNumbers.begin(), FNestedNumbers.end(), entry->second) -
      FNestedNumbers.begin());
}

void TovAnimationGroup::Forget(size_t place) noexcept {
  FNestedIndex.erase(FNestedAnimations[place]);
  const auto offset = static_cast<ptrdiff_t>(place);
  FNestedAnimations.erase(FNestedAnimations.begin() + offset);
  FNestedNumbers.erase(FNestedNumbers.begin() + offset);
}

bool TovAnimationGroup::IsActive() const {
  if (TovAnimation::IsActive()) return true;
  // Asked from the place of the last one found active, round the list. The
  // list is read afresh at each step: an override of `IsActive` is user
  // code, which may change it or free the group.
  TLivenessGuard alive(const_cast<TLiveness&>(FLiveness));
  for (size_t step = 0;; ++step) {
    const size_t count = FNestedAnimations.size();
    if (step >= count) return false;
    const size_t place = (FActiveHint + step) % count;
    const bool active = FNestedAnimations[place]->IsActive();
    if (!alive.Alive()) return false;
    if (active) {
      FActiveHint = place;
      return true;
    }
  }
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
  // Asking the nested animations runs their overrides, which may free the group.
  const bool active = IsActive();
  if (!alive.Alive() || active) return;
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
  // A nested callback may start an animation the walk has yet to reach: that
  // start is newer than this stop and stands.
  std::vector<uint32_t> starts;
  starts.reserve(snapshot.size());
  for (const TovAnimation* animation : snapshot) starts.push_back(animation->FStarts);
  for (size_t i = 0; i < snapshot.size(); ++i) {
    TovAnimation* const animation = snapshot[i];
    if (!Holds(animation) || animation->FStarts != starts[i]) continue;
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
  try {
    FNestedNumbers.push_back(FLastNumber + 1);
    try {
      FNestedIndex.emplace(animation, FLastNumber + 1);
    } catch (...) {
      FNestedNumbers.pop_back();
      throw;
    }
  } catch (...) {
    FNestedAnimations.pop_back();
    throw;
  }
  ++FLastNumber;
}

void TovAnimationGroup::AnimationRemoved(TovMessage<TovAnimation*>& message) {
  TovAnimation* const animation = message.Value;
  // Also while the group is being destroyed: one freed by a callback of its
  // stop must leave the list that is freed after it.
  if (!animation || animation->FRenaming) return;
  const size_t place = PlaceOf(animation);
  if (place == FNestedAnimations.size()) return;
  TovAnimation* const next =
      place + 1 == FNestedAnimations.size() ? nullptr : FNestedAnimations[place + 1];
  Forget(place);
  // Freed inside its own finish (a callback that removes it), the animation
  // can no longer report that it finished: its removal stands for it.
  if (animation->FFinishing) NestedFinished(*animation, next);
}

void TovAnimationGroup::AnimationFinished(TovMessage<TovAnimation*>& message) {
  const size_t place = PlaceOf(message.Value);
  if (place == FNestedAnimations.size()) return;
  NestedFinished(*FNestedAnimations[place],
                 place + 1 == FNestedAnimations.size() ? nullptr : FNestedAnimations[place + 1]);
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
  const bool active = IsActive();
  if (alive.Alive() && !active) DoFinishPass();
}

// --- Destruction ---------------------------------------------------------------

void TovAnimationGroup::BeforeDestruction() noexcept {
  TovAnimation::BeforeDestruction();
  // Taken out first: a freed animation must not start the next one, nor find
  // itself in a list being emptied.
  std::vector<TovAnimation*> nested;
  nested.swap(FNestedAnimations);
  FNestedNumbers.clear();
  FNestedIndex.clear();
  FreeDetached(nested);
}

}  // namespace ovr
