// The animation manager: one control's animations filed by name.
//
// Stopping or removing an animation runs its finish callback, which may
// remove, rename or free other animations, or free the manager: walks take a
// snapshot, which the manager keeps told of every animation that leaves it.

#include <algorithm>

#include "foundation/platform.h"
#include "foundation/types_autorelease_pool.h"
#include "ui/animations.h"

namespace ovr {

TovAnimationManager::TovAnimationManager(TComponent* control) noexcept
    : FControl(control), FAnimations(std::make_unique<TAnimations>()) {}

// --- Animations from the service -----------------------------------------------

Owned<TovAnimation> TovAnimationManager::WithDuration(IOVRAnimationService& service,
                                                      Owned<TovAnimation> animation,
                                                      int32_t duration) {
  if (animation) animation->SetDuration(duration != 0 ? duration : service.GetDefaultDuration());
  return animation;
}

Owned<TovAnimation> TovAnimationManager::CreateOpacityAnimation(float startOpacity,
                                                                float finishOpacity,
                                                                int32_t duration) {
  const auto service = RequireService<IOVRAnimationService>();
  const TovOpacityAnimationParams params{startOpacity, finishOpacity};
  return WithDuration(*service, service->CreateOpacityAnimation(FControl, params), duration);
}

Owned<TovAnimation> TovAnimationManager::CreateBoundsAnimation(const TRectF& startBounds,
                                                               const TRectF& finishBounds,
                                                               int32_t duration) {
  const auto service = RequireService<IOVRAnimationService>();
  const TovBoundsAnimationParams params{startBounds, finishBounds};
  return WithDuration(*service, service->CreateBoundsAnimation(FControl, params), duration);
}

Owned<TovAnimation> TovAnimationManager::CreateScaleAnimation(float startScaleX, float finishScaleX,
                                                              float startScaleY, float finishScaleY,
                                                              int32_t duration) {
  const auto service = RequireService<IOVRAnimationService>();
  const TovPointAnimationParams params{{startScaleX, startScaleY}, {finishScaleX, finishScaleY}};
  return WithDuration(*service, service->CreateScaleAnimation(FControl, params), duration);
}

Owned<TovAnimation> TovAnimationManager::CreateRotationAnimation(float startAngle, float sweepAngle,
                                                                 int32_t duration) {
  const auto service = RequireService<IOVRAnimationService>();
  const TovRotationAnimationParams params = RotationAnimationParams(startAngle, sweepAngle);
  return WithDuration(*service, service->CreateRotationAnimation(FControl, params), duration);
}

Owned<TovAnimation> TovAnimationManager::CreateTranslationAnimation(TPointF startOffset,
                                                                    TPointF finishOffset,
                                                                    int32_t duration) {
  const auto service = RequireService<IOVRAnimationService>();
  const TovPointAnimationParams params{startOffset, finishOffset};
  return WithDuration(*service, service->CreateTranslationAnimation(FControl, params), duration);
}

Owned<TovAnimation> TovAnimationManager::CreatePositionAnimation(TPointF startPoint,
                                                                 TPointF finishPoint,
                                                                 int32_t duration) {
  const auto service = RequireService<IOVRAnimationService>();
  const TovPointAnimationParams params{startPoint, finishPoint};
  return WithDuration(*service, service->CreatePositionAnimation(FControl, params), duration);
}

Owned<TovAnimationGroup> TovAnimationManager::CreateGroupAnimation() {
  return Make<TovAnimationGroup>(FControl);
}

TovAnimation* TovAnimationManager::Adopt(Owned<TovAnimation> animation) {
  return Add(animation.release());
}

TovAnimation* TovAnimationManager::AddOpacityAnimation(float startOpacity, float finishOpacity,
                                                       int32_t duration) {
  return Adopt(CreateOpacityAnimation(startOpacity, finishOpacity, duration));
}

TovAnimation* TovAnimationManager::AddBoundsAnimation(const TRectF& startBounds,
                                                      const TRectF& finishBounds,
                                                      int32_t duration) {
  return Adopt(CreateBoundsAnimation(startBounds, finishBounds, duration));
}

TovAnimation* TovAnimationManager::AddScaleAnimation(float startScaleX, float finishScaleX,
                                                     float startScaleY, float finishScaleY,
                                                     int32_t duration) {
  return Adopt(
      CreateScaleAnimation(startScaleX, finishScaleX, startScaleY, finishScaleY, duration));
}

TovAnimation* TovAnimationManager::AddRotationAnimation(float startAngle, float sweepAngle,
                                                        int32_t duration) {
  return Adopt(CreateRotationAnimation(startAngle, sweepAngle, duration));
}

TovAnimation* TovAnimationManager::AddTranslationAnimation(TPointF startOffset,
                                                           TPointF finishOffset, int32_t duration) {
  return Adopt(CreateTranslationAnimation(startOffset, finishOffset, duration));
}

TovAnimation* TovAnimationManager::AddPositionAnimation(TPointF startPoint, TPointF finishPoint,
                                                        int32_t duration) {
  return Adopt(CreatePositionAnimation(startPoint, finishPoint, duration));
}

TovAnimationGroup* TovAnimationManager::AddGroupAnimation() {
  Owned<TovAnimationGroup> group = CreateGroupAnimation();
  TovAnimationGroup* const raw = group.release();
  return Add(raw) ? raw : nullptr;
}

// --- Filing --------------------------------------------------------------------

TovAnimation* TovAnimationManager::Add(TovAnimation* animation) {
  if (!animation) return nullptr;
  const TLivenessGuard alive(animation->FLiveness);
  animation->SetOwner(this);
  return alive.Alive() ? animation : nullptr;
}

void TovAnimationManager::Remove(TovAnimation* animation) {
  // One in its own destruction is being freed already.
  if (!animation || animation->IsDestroying()) return;
  const TLivenessGuard alive(animation->FLiveness);
  animation->SetOwner(nullptr);
  if (!alive.Alive()) return;
  animation->Stop();
  if (!alive.Alive()) return;
  TovAutoreleasePool::Release(animation);
}

void TovAnimationManager::Remove(const std::string& animationName) {
  if (const TEntry* entry = Entry(animationName)) Remove(entry->second);
}

void TovAnimationManager::Clear() {
  const TLivenessGuard alive(FLiveness);
  for (const std::string& name : GetAnimationsNames()) {
    Remove(name);
    if (!alive.Alive()) return;
  }
}

void TovAnimationManager::CancelAll() {
  const TLivenessGuard alive(FLiveness);
  for (TovAnimation* animation : *this) {
    animation->Stop();
    if (!alive.Alive()) return;
  }
}

// --- Queries -------------------------------------------------------------------

const TovAnimationManager::TEntry* TovAnimationManager::Entry(const std::string& name) const {
  if (!FAnimations) return nullptr;
  const auto found = std::find_if(FAnimations->begin(), FAnimations->end(),
                                  [&](const TEntry& entry) { return entry.first == name; });
  return found == FAnimations->end() ? nullptr : &*found;
}

bool TovAnimationManager::Holds(const TovAnimation* animation) const {
  return FAnimations && std::any_of(FAnimations->begin(), FAnimations->end(),
                                    [&](const TEntry& entry) { return entry.second == animation; });
}

bool TovAnimationManager::Find(const std::string& name, TovAnimation*& animation) const {
  const TEntry* entry = Entry(name);
  animation = entry ? entry->second : nullptr;
  return entry != nullptr;
}

TovAnimation* TovAnimationManager::GetAnimation(const std::string& name) const {
  const TEntry* entry = Entry(name);
  if (!entry) rtl::RaiseItemNotFound();
  return entry->second;
}

std::vector<std::string> TovAnimationManager::GetAnimationsNames() const {
  std::vector<std::string> names;
  if (FAnimations)
    for (const TEntry& entry : *FAnimations) names.push_back(entry.first);
  return names;
}

std::vector<TovAnimation*> TovAnimationManager::GetAllAnimations() const {
  std::vector<TovAnimation*> animations;
  if (FAnimations)
    for (const TEntry& entry : *FAnimations) animations.push_back(entry.second);
  return animations;
}

TovAnimationManager::TEnumerator TovAnimationManager::GetEnumerator() const {
  auto walk = std::make_shared<TEnumerator::TWalk>(GetAllAnimations());
  std::erase_if(FWalks,
                [](const std::weak_ptr<TEnumerator::TWalk>& open) { return open.expired(); });
  FWalks.push_back(walk);
  return TEnumerator(std::move(walk));
}

void TovAnimationManager::LeaveWalks(const TovAnimation* animation) noexcept {
  for (const std::weak_ptr<TEnumerator::TWalk>& open : FWalks)
    if (const std::shared_ptr<TEnumerator::TWalk> walk = open.lock())
      for (TovAnimation*& walked : *walk)
        if (!animation || walked == animation) walked = nullptr;
}

int32_t TovAnimationManager::Count() const noexcept {
  return FAnimations ? static_cast<int32_t>(FAnimations->size()) : 0;
}

bool TovAnimationManager::HasActiveAnimation() const {
  for (TovAnimation* animation : GetAllAnimations())
    if (Holds(animation) && animation->IsActive()) return true;
  return false;
}

// --- Owner messages ------------------------------------------------------------

void TovAnimationManager::Dispatch(TovMessageRef message) {
  using THandler = TovMessageHandler<TovAnimationManager>;
  static const THandler handlers[] = {
      THandler::On<&TovAnimationManager::AnimationAdded>(AnimationAddedMessage),
      THandler::On<&TovAnimationManager::AnimationRemoved>(AnimationRemovedMessage),
  };
  if (!DispatchMessage<TovAnimationManager>(handlers, *this, message))
    TovMessageReceiver::Dispatch(message);
}

void TovAnimationManager::AnimationAdded(TovMessage<TovAnimation*>& message) {
  TovAnimation* const animation = message.Value;
  if (!animation || animation->Owner() != this) return;
  if (!FAnimations) {
    // Being destroyed, the manager would never free it, and the animation
    // would keep a dangling owner.
    animation->FOwner = nullptr;
    throw EovException(SAnimationOwnerDestroying);
  }
  const TLivenessGuard self(FLiveness);
  const TLivenessGuard added(animation->FLiveness);
  // Filed first, so that the manager frees it with the others should the
  // callbacks below free the manager. Then the ones filed under the name go.
  // Their stops run callbacks, which may file yet another animation under the
  // name, take this one away or free it, or free the manager: each is looked
  // at again.
  if (!Holds(animation)) FAnimations->emplace_back(animation->Name(), animation);
  for (;;) {
    const auto taken =
        std::find_if(FAnimations->begin(), FAnimations->end(), [&](const TEntry& entry) {
          // One in its destruction leaves by itself; `Remove` would not take it.
          return entry.first == animation->Name() && entry.second != animation &&
                 !entry.second->IsDestroying();
        });
    if (taken == FAnimations->end()) break;
    Remove(taken->second);
    if (!self.Alive() || !added.Alive() || !FAnimations || animation->Owner() != this) return;
  }
}

void TovAnimationManager::AnimationRemoved(TovMessage<TovAnimation*>& message) {
  // Nothing is filed any more while the manager is being destroyed.
  if (!FAnimations) return;
  TovAnimation* const animation = message.Value;
  // Filed under its current name; the entry is looked up by the animation,
  // so that another one of the same name is never taken out instead.
  const auto found = std::find_if(FAnimations->begin(), FAnimations->end(),
                                  [&](const TEntry& entry) { return entry.second == animation; });
  if (found != FAnimations->end()) FAnimations->erase(found);
  // Still its owner, the animation is being renamed and is filed again at
  // once. Otherwise it has left (freed, moved, removed to the pool, which may
  // free it at any time): the walks under way no longer hand it out.
  if (animation->Owner() != this) LeaveWalks(animation);
}

// --- Destruction ---------------------------------------------------------------

void TovAnimationManager::BeforeDestruction() noexcept {
  // The walks under way end here: everything they would hand out is freed below.
  LeaveWalks(nullptr);
  // Detached first, so that the removed messages of the animations freed
  // below find no dictionary.
  const std::unique_ptr<TAnimations> animations = std::move(FAnimations);
  std::vector<TovAnimation*> owned;
  for (const TEntry& entry : *animations) owned.push_back(entry.second);
  TovAnimation::FreeDetached(owned);
  TObject::BeforeDestruction();
}

}  // namespace ovr
